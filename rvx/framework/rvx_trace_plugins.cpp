#include "rvx/framework/rvx_trace_plugins.h"

#include "runtime/process_exit.h"
#include "rvx/framework/rvx_framework.h"
#include "rvx/framework/rvx_options.h"
#include "rvx/rvx_trace_plugin.h"
#include "runtime/elf_check.h"
#include "runtime/library_loader.h"

#include <iostream>
#include <stdexcept>

namespace rvx {

namespace {

using entry_t = decltype(&rvx_trace_plugin_init);

void add_exitcode(int32_t exitcode, const char* origin, const char* message, const char* details) {
    auto text = [](const char* s) { return std::string(s ? s : ""); };
    rvx_add_exitcode({exitcode, text(origin), text(message), text(details)});
}

entry_t open_entry(const std::string& path) {
    std::string problem = elfFileProblem(path);
    LibraryHandle library = problem.empty() ? openLibraryPath(path, false) : nullptr;
    if (!library) {
        if (problem.empty()) problem = lastLibraryError();
        throw std::runtime_error("cannot load trace plug-in " + quoted(path) + ": " + escaped(problem));
    }
    void* entry = findLibrarySymbol(library, kTracePluginEntryName);
    if (!entry)
        throw std::runtime_error("trace plug-in " + quoted(path) + " has no entry function " +
                                 kTracePluginEntryName);
    return reinterpret_cast<entry_t>(entry);
}

void start(const std::string& path, const rvx_trace_plugin_host& host) {
    const int32_t status = open_entry(path)(&host);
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
