#include "runtime/singleton_registry_library.h"

#include "runtime/environment.h"
#include "runtime/singleton_registry.h"
#include "runtime/text/shown_text.h"

#include <iostream>
#include <sstream>

namespace ProcessSingleton {
namespace {

bool libraryUnavailable = false;

// Registered by the first copy of this code in the process that reports the
// library missing: the copies loaded after it stay silent.
constexpr const char* kReportedKey = "SingletonRegistryLibraryReported";

constexpr const char* kSymbolsMissing =
    "Symbols are missing from the velk_singleton_registry library\n"
    "Are you using the most updated library? Did you set the correct library path?\n"
    "If yes, please contact Glintworks support.\n"
    "WARNING: Continuing without the shared object registry library.\n";

constexpr const char* kNotFound =
    "The velk_singleton_registry dynamic library was not found.\n"
    "For improved robustness, either copy the library in the executable folder\n"
    "or set the env. variable GLINTRUN_SINGLETON_REGISTRY to the full library path.\n"
    "WARNING: Continuing without the shared object registry library.\n";

// Gives up the library in this copy; `errors` and `advice` are printed once
// per process.
void giveUp(const std::string& errors, const char* advice) {
    libraryUnavailable = true;
    if (findSingleton(kReportedKey, false) != nullptr) return;
    registerSingleton(kReportedKey, &libraryUnavailable);
    std::cerr << errors << std::endl << advice;
}

}  // namespace

SingletonRegistryLibrary::SingletonRegistryLibrary() {
    if (libraryUnavailable) return;
    std::string path = kDefaultPath;
    GLWEnvironmentVariables::try_get_env("GLINTRUN_SINGLETON_REGISTRY", path, false);
    std::ostringstream errors;
    handle_ = openLibrary(nullptr, path.c_str(), errors, true);
    if (!handle_) {
        giveUp(errors.str(), kNotFound);
        return;
    }
    entry_ = reinterpret_cast<EntryFunction>(findLibrarySymbol(handle_, kEntryName));
    if (!entry_) {
        giveUp(glr::escaped(lastLibraryError()), kSymbolsMissing);
        return;
    }
    usable_ = true;
}

}  // namespace ProcessSingleton
