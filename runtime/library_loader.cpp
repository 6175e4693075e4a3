/*
 * Finds and opens shared libraries, looks up symbols in them and turns addresses into symbol
 * names. openLibrary builds up to three candidate paths from the two directory functions and
 * passes them in turn to attemptOpen, which checks a file before the loader sees it. The first
 * handle ends the search, and so does a refused file. The loader holds its error text as state
 * that reading clears, so it is fetched right after the call that failed.
 */
#include "runtime/library_loader.h"

#include "runtime/elf_check.h"
#include "runtime/text/shown_text.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <iterator>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// The directory part of the fully resolved `path`; 0 or the error number.
int resolvedDirectory(const char* path, std::string& out) {
    // With a null buffer realpath allocates its result with malloc, so std::free has to release
    // it.
    std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path, nullptr), &std::free);
    if (!resolved) return errno;
    std::string full(resolved.get());
    size_t slash = full.rfind('/');
    out = slash == std::string::npos ? std::string() : full.substr(0, slash);
    return 0;
}

// Opens `path` unless the file there would fault the loader. On failure
// `error` is the loader's text, or the path and the reason the file was
// refused, in which case `refused` is set.
LibraryHandle attemptOpen(const std::string& path, bool baseNamespace, std::string& error, bool& refused) {
    // A name without a slash is left to the loader's own search, so there is no known file to
    // check beforehand.
    const std::string problem = path.find('/') == std::string::npos ? "" : elfFileProblem(path);
    refused = !problem.empty();
    if (refused) {
        error = path + ": " + problem;
        return nullptr;
    }
    LibraryHandle handle = openLibraryPath(path, baseNamespace);
    error = handle ? std::string() : lastLibraryError();
    return handle;
}

}  // namespace

std::string lastLibraryError() {
    const char* text = dlerror();
    return text ? std::string(text) : std::string();
}

int getExecutableDirectory(std::string& out) {
    std::vector<char> buffer(256);
    for (;;) {
        // readlink cuts a long target without an error and adds no terminating zero. A result that
        // fills the buffer may therefore be cut: a 256-byte path fills the first buffer, which
        // grows to 512 bytes before the link is read again. The strict comparison also leaves room
        // for the zero.
        ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) return errno;
        if (static_cast<size_t>(n) < buffer.size()) {
            buffer[static_cast<size_t>(n)] = '\0';
            break;
        }
        buffer.resize(buffer.size() + 256);
    }
    return resolvedDirectory(buffer.data(), out);
}

int getModuleDirectory(const void* address, std::string& out) {
    Dl_info info;
    if (!address || !dladdr(address, &info) || !info.dli_fname) return EINVAL;
    return resolvedDirectory(info.dli_fname, out);
}

LibraryHandle openLibraryPath(const std::string& path, bool baseNamespace) {
    if (path.empty()) return nullptr;
    return baseNamespace ? dlmopen(LM_ID_BASE, path.c_str(), RTLD_NOW) : dlopen(path.c_str(), RTLD_NOW);
}

LibraryHandle openLibrary(const void* anchor, const char* name, std::ostream& errors, bool baseNamespace) {
    std::string moduleDirectory, executableDirectory;
    // An empty directory marks a place to skip. That covers a null anchor too, for which
    // getModuleDirectory returns EINVAL.
    if (baseNamespace || getModuleDirectory(anchor, moduleDirectory) != 0) moduleDirectory.clear();
    // The executable's directory is not searched twice when it holds the anchor.
    if (getExecutableDirectory(executableDirectory) != 0 || executableDirectory == moduleDirectory)
        executableDirectory.clear();
    const std::string candidates[] = {
        moduleDirectory.empty() ? "" : moduleDirectory + "/" + name,
        executableDirectory.empty() ? "" : executableDirectory + "/" + name,
        name,
    };
    // Errors are held back until the search has failed, so a library found at a later candidate
    // leaves nothing in `errors`.
    std::string attemptErrors[std::size(candidates)];
    for (size_t i = 0; i < std::size(candidates); ++i) {
        if (candidates[i].empty()) continue;
        bool refused = false;
        if (LibraryHandle handle = attemptOpen(candidates[i], baseNamespace, attemptErrors[i], refused))
            return handle;
        if (refused) {
            errors << glr::escaped(attemptErrors[i]) << std::endl;
            return nullptr;
        }
    }
    for (const std::string& error : attemptErrors) errors << glr::escaped(error) << std::endl;
    return nullptr;
}

bool closeLibrary(LibraryHandle handle) {
    return handle && dlclose(handle) == 0;
}

void* findLibrarySymbol(LibraryHandle handle, const char* symbol) {
    return dlsym(handle, symbol);
}

void* findGlobalSymbol(const char* symbol) {
    return dlsym(RTLD_DEFAULT, symbol);
}

bool describeAddress(const void* address, std::string& name, size_t& offset) {
    Dl_info info;
    if (!dladdr(address, &info) || !info.dli_sname) return false;
    int status = 0;
    // Demangling fails for names that are not mangled C++ names, such as those of C functions; the
    // loader's own name is then used.
    std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status), &std::free);
    name = status == 0 && demangled ? demangled.get() : info.dli_sname;
    offset =
        static_cast<size_t>(static_cast<const char*>(address) - static_cast<const char*>(info.dli_saddr));
    return true;
}
