#include "runtime/singleton_registry_library.h"

#include "runtime/environment.h"

#include <iostream>
#include <sstream>

namespace ProcessSingleton {
namespace {

bool libraryUnavailable = false;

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

}  // namespace

SingletonRegistryLibrary::SingletonRegistryLibrary() {
    if (libraryUnavailable) return;
    std::string path = kDefaultPath;
    GLWEnvironmentVariables::try_get_env("GLINTRUN_SINGLETON_REGISTRY", path, false);
    std::ostringstream errors;
    handle_ = openLibrary(nullptr, path.c_str(), errors, true);
    if (!handle_) {
        std::cerr << errors.str() << std::endl << kNotFound;
        libraryUnavailable = true;
        return;
    }
    entry_ = reinterpret_cast<EntryFunction>(findLibrarySymbol(handle_, kEntryName));
    if (!entry_) {
        std::cerr << lastLibraryError() << std::endl << kSymbolsMissing;
        libraryUnavailable = true;
        return;
    }
    usable_ = true;
}

}  // namespace ProcessSingleton
