// The named singleton registry: one map from a key text to an object address
// per process, created by the first copy of this code in the process and
// adopted by every later copy through the environment variable
// GLW_SINGLETON_REGISTRY_<pid>, which holds the record's address.
#pragma once

#include "runtime/locks.h"

#include <cstdint>
#include <string>

// The object address under `key`, or null. With `addReference` a present
// key's reference count goes up by one.
void* findSingleton(const char* key, bool addReference);
// Stores `object` under `key` with this copy's owner tag and reference count 1
// (overwriting a present key).
void registerSingleton(const char* key, void* object);
// Drops one reference; at zero erases the key. True when the erased entry was
// registered by this copy of the code.
bool unregisterSingleton(const char* key);

// The object under key: found in the registry, or made and registered there
// by the first copy of the code that asks. Callers cache it; it lives as long
// as its registration.
template <class T>
T* findOrMakeSingleton(const char* key) {
    if (auto* found = static_cast<T*>(findSingleton(key, false))) return found;
    auto* made = new T();
    registerSingleton(key, made);
    return made;
}

class SingletonRegistry {
public:
    static constexpr uint64_t kRecordSize = 96;
    static constexpr uint64_t kFormat = 0x900300000001ull;

    // The process's record, created or adopted on first use.
    static SingletonRegistry* instance();
    // Exit handler: drops the creator's use once.
    static void releaseAtExit();
    // Lets this copy free the record when its use count reaches zero.
    static void allowDestruction();
    // Removes GLW_SINGLETON_REGISTRY_<pid> from the environment.
    static void unpublish();

    // GLW_SINGLETON_REGISTRY_<pid>: the variable that publishes this process's record.
    static std::string variableName();

    uint64_t useCount() const { return useCount_; }

private:
    friend class RegistryAccess;
    SingletonRegistry();

    uint64_t size_;
    uint64_t format_;
    uint64_t useCount_;
    bool released_;
    alignas(8) unsigned char map_[56];
    MutexHandle mutex_;
};
