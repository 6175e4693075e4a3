#include "rvx/framework/rvx_trace_plugins.h"

#include "runtime/process_exit.h"
#include "rvx/framework/rvx_framework.h"
#include "rvx/framework/rvx_options.h"
#include "rvx/rvx_trace_plugin.h"
#include "runtime/elf_check.h"
#include "runtime/library_loader.h"

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <iostream>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace rvx {

namespace {

using entry_t = decltype(&rvx_trace_plugin_init);
using finalizer_t = void (*)();

// The libraries loaded, each once, in the order they were first loaded, and
// the one whose entry runs; never torn down, as the exit step reads them.
std::mutex g_loaded_mutex;
std::vector<LibraryHandle>* const g_loaded = new std::vector<LibraryHandle>;
LibraryHandle g_starting = nullptr;

// Runs the finalizers of the loaded library `handle` as the process's exit
// runs them (its destructor functions, the last first, which end with its
// static destructors and the atexit handlers it registered), and leaves it
// mapped: a host thread may still call into it.
void finish_library(LibraryHandle handle) {
    link_map* map = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr) return;
    const finalizer_t* array = nullptr;
    size_t count = 0;
    finalizer_t single = nullptr;
    for (const ElfW(Dyn)* entry = map->l_ld; entry->d_tag != DT_NULL; ++entry) {
        if (entry->d_tag == DT_FINI_ARRAY)
            array = reinterpret_cast<const finalizer_t*>(map->l_addr + entry->d_un.d_ptr);
        else if (entry->d_tag == DT_FINI_ARRAYSZ)
            count = entry->d_un.d_val / sizeof(finalizer_t);
        else if (entry->d_tag == DT_FINI)
            single = reinterpret_cast<finalizer_t>(map->l_addr + entry->d_un.d_ptr);
    }
    for (size_t i = count; array != nullptr && i > 0; --i) array[i - 1]();
    if (single) single();
}

// The exit step: each library ends once, as a library ends at a normal
// exit, the last loaded first, unless another thread is loading one. One
// whose entry has not returned (a start that waits for ever, ended from
// another thread) is not ended under it: it is left as it is.
void end_trace_plugins() {
    const std::unique_lock<std::mutex> lock(g_loaded_mutex, std::try_to_lock);
    if (!lock || !exitingThroughExitProcess()) return;
    for (auto plugin = g_loaded->rbegin(); plugin != g_loaded->rend(); ++plugin)
        if (*plugin != g_starting) finish_library(*plugin);
}

// A library given again is the one already loaded: the same handle.
void note_loaded(LibraryHandle library) {
    const std::lock_guard<std::mutex> lock(g_loaded_mutex);
    if (g_loaded->empty()) addExitStep(end_trace_plugins, "the trace plug-ins' end");
    if (std::find(g_loaded->begin(), g_loaded->end(), library) == g_loaded->end())
        g_loaded->push_back(library);
}

void note_starting(LibraryHandle library) {
    const std::lock_guard<std::mutex> lock(g_loaded_mutex);
    g_starting = library;
}

// The library whose entry runs while this lives: an entry that throws has
// returned too, and its library ends as the others do.
class Starting {
public:
    explicit Starting(LibraryHandle library) { note_starting(library); }
    ~Starting() { note_starting(nullptr); }
    Starting(const Starting&) = delete;
    Starting& operator=(const Starting&) = delete;
};

void add_exitcode(int32_t exitcode, const char* origin, const char* message, const char* details) {
    auto text = [](const char* s) { return std::string(s ? s : ""); };
    rvx_add_exitcode({exitcode, text(origin), text(message), text(details)});
}

LibraryHandle open_plugin(const std::string& path) {
    std::string problem = elfFileProblem(path);
    LibraryHandle library = problem.empty() ? openLibraryPath(path, false) : nullptr;
    if (!library) {
        if (problem.empty()) problem = lastLibraryError();
        throw std::runtime_error("cannot load trace plug-in " + quoted(path) + ": " + escaped(problem));
    }
    note_loaded(library);
    return library;
}

void start(const std::string& path, const rvx_trace_plugin_host& host) {
    const LibraryHandle library = open_plugin(path);
    void* entry = findLibrarySymbol(library, kTracePluginEntryName);
    if (!entry)
        throw std::runtime_error("trace plug-in " + quoted(path) + " has no entry function " +
                                 kTracePluginEntryName);
    int32_t status = 0;
    try {
        const Starting starting(library);
        status = reinterpret_cast<entry_t>(entry)(&host);
    } catch (const std::exception& e) {
        throw std::runtime_error("trace plug-in " + quoted(path) +
                                 " failed in its start: " + escaped(e.what()));
    } catch (...) {
        throw std::runtime_error("trace plug-in " + quoted(path) + " failed in its start");
    }
    if (status != 0)
        throw std::runtime_error("trace plug-in " + quoted(path) + " refused to start (status " +
                                 std::to_string(status) + ")");
}

}  // namespace

void start_trace_plugins(const std::vector<std::string>& paths, const loom::InterfaceMap& map) {
    const rvx_trace_plugin_host host{&map, &add_exitcode};
    try {
        for (const std::string& path : paths) start(path, host);
    } catch (const std::runtime_error& e) {
        std::cout.flush();
        std::cerr << "error: " << e.what() << std::endl;
        exitProcess(1);
    }
}

}  // namespace rvx
