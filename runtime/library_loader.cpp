#include "runtime/library_loader.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// The directory part of the fully resolved `path`; 0 or the error number.
int resolvedDirectory(const char* path, std::string& out) {
    std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path, nullptr), &std::free);
    if (!resolved) return errno;
    std::string full(resolved.get());
    size_t slash = full.rfind('/');
    out = slash == std::string::npos ? std::string() : full.substr(0, slash);
    return 0;
}

std::string errorAfterOpen(LibraryHandle& handle, const std::string& path, bool baseNamespace) {
    handle = openLibraryPath(path, baseNamespace);
    return handle ? std::string() : lastLibraryError();
}

}  // namespace

std::string lastLibraryError() {
    const char* text = dlerror();
    return text ? std::string(text) : std::string();
}

int getExecutableDirectory(std::string& out) {
    std::vector<char> buffer(256);
    for (;;) {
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
    LibraryHandle handle = nullptr;
    std::string moduleError, executableError, directory;
    if (!baseNamespace && getModuleDirectory(anchor, directory) == 0) {
        moduleError = errorAfterOpen(handle, directory + "/" + name, false);
        if (handle) return handle;
    }
    if (getExecutableDirectory(directory) == 0) {
        executableError = errorAfterOpen(handle, directory + "/" + name, baseNamespace);
        if (handle) return handle;
    }
    const std::string defaultError = errorAfterOpen(handle, name, baseNamespace);
    if (handle) return handle;
    errors << moduleError << std::endl << executableError << std::endl << defaultError << std::endl;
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
    std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status), &std::free);
    name = status == 0 && demangled ? demangled.get() : info.dli_sname;
    offset =
        static_cast<size_t>(static_cast<const char*>(address) - static_cast<const char*>(info.dli_saddr));
    return true;
}
