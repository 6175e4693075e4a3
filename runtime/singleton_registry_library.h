// The holder of the singleton registry library velk_singleton_registry.so,
// which hands every copy of this code in the process one object table.
#pragma once

#include "runtime/library_loader.h"

namespace ProcessSingleton {

struct ObjectTable;

class SingletonRegistryLibrary {
public:
    static constexpr const char* kDefaultPath = "velk_singleton_registry.so";
    static constexpr const char* kEntryName = "velk_getSingletonRegistry";

    // Loads the library from GLINTRUN_SINGLETON_REGISTRY, or by its default
    // name beside the executable or on the default path. A failure is reported
    // once per copy of this code, which then stops trying.
    SingletonRegistryLibrary();
    bool usable() const { return usable_; }
    ObjectTable* table() const { return entry_(); }

private:
    using EntryFunction = ObjectTable* (*)();

    EntryFunction entry_ = nullptr;
    LibraryHandle handle_ = nullptr;
    bool usable_ = false;
};

}  // namespace ProcessSingleton
