#include "hostio/bridges/python_script.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <system_error>

#include "hostio/bridges/python_instance.h"
#include "runtime/elf_check.h"
#include "runtime/file_kind.h"
#include "runtime/library_loader.h"
#include "runtime/process_exit.h"
#include "runtime/run_files.h"
#include "runtime/text/shown_text.h"

namespace KPX {

namespace {

// Whether anything has the name `name`: a symbolic link that leads nowhere
// does, a path through a file that is no folder is refused.
bool named(const std::string& name) {
    struct stat status {};
    return ::lstat(name.c_str(), &status) == 0 || errno != ENOENT;
}

// Why the script `name` cannot be run, or "". A script is a regular file
// that can be read; anything else (a FIFO that would hold the open or the
// import, a folder, a device, a link that leads nowhere or loops) is none.
std::string scriptProblem(const std::string& name) {
    const glr::OpenedFile opened = glr::openFileOfKind(AT_FDCWD, name, O_RDONLY, glr::FileKinds::regular);
    if (opened.fd < 0) return opened.reason;
    ::close(opened.fd);
    return "";
}

// The most module files noted, and entries listed, below the folders of
// all scripts together: a bound on the start-up's cost.
constexpr size_t kMostModulesNoted = 10000;
constexpr size_t kMostEntriesListed = 1000000;

// Whether the file named `name` may be a module (importlib's suffixes:
// source, compiled, extension).
bool moduleFile(const std::filesystem::path& name) {
    const std::filesystem::path suffix = name.extension();
    return suffix == ".py" || suffix == ".pyc" || suffix == ".so";
}

// Notes the modules a script in `folder` may import, now or at any time of
// the run, as the run's inputs, so that no output truncates them: each
// module file there and in the folders below (packages, with __init__.py
// or without), a link noted by the file it leads to. Other files there (a
// log the run writes) are no inputs. Each folder is looked at once.
void noteScriptModules(const std::string& folder) {
    namespace fs = std::filesystem;
    static std::mutex mutex;
    static std::set<std::pair<dev_t, ino_t>> looked;
    static size_t noted = 0;
    static size_t listed = 0;
    const std::lock_guard<std::mutex> lock(mutex);
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0 || !looked.insert({status.st_dev, status.st_ino}).second) return;
    std::error_code error;
    fs::recursive_directory_iterator entry(folder, fs::directory_options::skip_permission_denied, error);
    for (; !error && entry != fs::end(entry) && noted < kMostModulesNoted && listed < kMostEntriesListed;
         ++listed, entry.increment(error)) {
        if (moduleFile(entry->path()) && ::stat(entry->path().c_str(), &status) == 0 &&
            S_ISREG(status.st_mode)) {
            glr::noteRunInput(status);
            ++noted;
        }
    }
}

// The interpreter's module as the first script found it: its entry, or
// null and the reason it cannot serve.
struct HostModule {
    PythonScriptHostMaker maker = nullptr;
    std::string problem;
};

// Whether the open module `handle` says it comes from this program's build.
bool fromThisBuild(LibraryHandle handle) {
    auto build = reinterpret_cast<PythonHostBuildGetter>(findLibrarySymbol(handle, kPythonHostBuildEntry));
    const char* moduleBuild = build ? build() : nullptr;
    return moduleBuild != nullptr && std::strcmp(moduleBuild, kPythonHostBuild) == 0;
}

// Opens the module from the program's own folder, and nowhere else, on the
// first call, and keeps it open for the life of the process (an interpreter
// does not survive being unmapped); a module it refuses is closed again.
const HostModule& hostModule() {
    static const HostModule module = [] {
        HostModule opened;
        std::string directory;
        if (const int error = getExecutableDirectory(directory); error != 0) {
            opened.problem = std::string("the program's folder is unknown: ") + std::strerror(error);
            return opened;
        }
        const std::string path = directory + "/" + kPythonHostLibrary;
        const std::string fileProblem = elfFileProblem(path);
        LibraryHandle handle = fileProblem.empty() ? openLibraryPath(path, false) : nullptr;
        if (!handle) {
            opened.problem = fileProblem.empty() ? lastLibraryError() : path + ": " + fileProblem;
            return opened;
        }
        auto maker = reinterpret_cast<PythonScriptHostMaker>(findLibrarySymbol(handle, kPythonHostEntry));
        if (!fromThisBuild(handle))
            opened.problem = path + " comes from another build of the program";
        else if (!maker)
            opened.problem = path + " has no entry " + kPythonHostEntry;
        if (opened.problem.empty())
            opened.maker = maker;
        else
            closeLibrary(handle);
        return opened;
    }();
    return module;
}

// A host without a script has no function to call.
template <class Call>
void callHost(PythonScriptHost* host, const char* function, Call call) {
    if (host)
        call(*host);
    else
        printScriptFunctionFailure(function);
}

}  // namespace

void PythonScript::load(const std::string& bridge, const std::string& path, const std::string& moduleName,
                        const std::string& failureText) {
    const std::string file = path + "/" + moduleName + ".py";
    // Only a script that is not there is no script; one that cannot be read
    // is named once here, and the run goes on without it (each access says
    // so), to end with status 1.
    if (!named(file)) return;
    if (const std::string problem = scriptProblem(file); !problem.empty()) {
        std::fprintf(stderr, "error: %s cannot read its script %s: %s\n", glr::escaped(bridge).c_str(),
                     glr::quoted(file).c_str(), glr::escaped(problem).c_str());
        std::fflush(stderr);
        glr::countFailedRunRead();
        return;
    }
    noteScriptModules(path);
    if (!host_) {
        const HostModule& module = hostModule();
        std::string problem = module.problem;
        if (module.maker) {
            host_.reset(module.maker(loom::PythonInstance::instance()));
            if (!host_) problem = std::string(kPythonHostEntry) + " made no script host";
        }
        if (!host_) {
            std::fprintf(stderr, "error: %s cannot run its script %s: %s\n", glr::escaped(bridge).c_str(),
                         glr::quoted(file).c_str(), glr::escaped(problem).c_str());
            std::fflush(stderr);
            return;
        }
    }
    if (!host_->load(path, moduleName, failureText)) exitProcess(1);
}

void PythonScript::callInt(const char* function, std::initializer_list<uint32_t> arguments,
                           uint32_t* result) {
    callHost(host_.get(), function,
             [&](PythonScriptHost& host) { host.callInt(function, arguments, result); });
}

void PythonScript::callSignedInt(const char* function, uint32_t first, std::optional<int32_t> second,
                                 int32_t* result) {
    callHost(host_.get(), function,
             [&](PythonScriptHost& host) { host.callSignedInt(function, first, second, result); });
}

void PythonScript::callBytes(const char* function, const uint8_t* data, uint32_t length,
                             uint8_t* destination) {
    callHost(host_.get(), function,
             [&](PythonScriptHost& host) { host.callBytes(function, data, length, destination); });
}

}  // namespace KPX
