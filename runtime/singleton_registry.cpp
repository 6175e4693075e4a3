#include "runtime/singleton_registry.h"

#include "runtime/environment.h"
#include "runtime/fault_free_read.h"
#include "runtime/page_allocator.h"
#include "runtime/process_exit.h"
#include "runtime/text/shown_text.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string_view>
#include <unordered_map>

namespace {

using Key = std::basic_string<char, std::char_traits<char>, PageAllocator<char>>;

struct KeyHash {
    size_t operator()(const Key& key) const {
        return std::hash<std::string_view>{}({key.data(), key.size()});
    }
};

struct Entry {
    void* object;
    const void* owner;
    uint64_t references;
};

using Map =
    std::unordered_map<Key, Entry, KeyHash, std::equal_to<Key>, PageAllocator<std::pair<const Key, Entry>>>;

// Distinct in every copy of this code: tells which copy registered a key.
const char ownerTag = 0;

SingletonRegistry* cachedRecord = nullptr;
bool destructionAllowed = false;
std::recursive_mutex instanceCreation;

// Whether a whole record at `address` can be read without faulting: the
// variable may have been left behind by another program that ran under this
// process id.
FaultFreeRead readRecord(const void* address) {
    if (reinterpret_cast<uintptr_t>(address) % alignof(SingletonRegistry) != 0)
        return FaultFreeRead::unreadable;
    alignas(SingletonRegistry) unsigned char copy[sizeof(SingletonRegistry)];
    return readWithoutFault(address, copy, sizeof copy);
}

}  // namespace

// The registry's operations on the record, with the use counting they share.
class RegistryAccess {
public:
    static_assert(sizeof(Map) <= sizeof(SingletonRegistry::map_), "map must fit the record");
    static_assert(sizeof(SingletonRegistry) == SingletonRegistry::kRecordSize, "record layout is fixed");

    static Map& map(SingletonRegistry* r) { return *reinterpret_cast<Map*>(r->map_); }

    // The record itself is freed only by a copy that allowed destruction,
    // which no part of the program does; the map's nodes, which any copy may
    // free, come from whole pages.
    static SingletonRegistry* create() { return new SingletonRegistry(); }

    static bool adoptable(const SingletonRegistry* r) {
        return r->size_ == SingletonRegistry::kRecordSize && r->format_ == SingletonRegistry::kFormat;
    }

    static void adopt(SingletonRegistry* r) {
        lockMutex(&r->mutex_);
        ++r->useCount_;
        unlockMutex(&r->mutex_);
    }

    // Runs `work` under the record's mutex while holding `uses` extra uses,
    // of which one is dropped afterwards.
    template <class Work>
    static auto run(uint64_t uses, Work work) {
        SingletonRegistry* r = SingletonRegistry::instance();
        lockMutex(&r->mutex_);
        r->useCount_ += uses;
        auto result = work(r, map(r));
        const bool last = --r->useCount_ == 0;
        unlockMutex(&r->mutex_);
        if (last) forget(r);
        return result;
    }

    // Under the mutex: a key that no longer holds its use.
    static void dropKeyUse(SingletonRegistry* r) { --r->useCount_; }

    static void releaseCreatorUse(SingletonRegistry* r) {
        lockMutex(&r->mutex_);
        bool last = false;
        if (!r->released_) {
            r->released_ = true;
            last = --r->useCount_ == 0;
        }
        unlockMutex(&r->mutex_);
        if (last) forget(r);
    }

    // The record has no users left: this copy drops it and, when allowed, frees it.
    static void forget(SingletonRegistry* r) {
        cachedRecord = nullptr;
        if (!destructionAllowed) return;
        destroyMutex(&r->mutex_);
        map(r).~Map();
        delete r;
    }
};

SingletonRegistry::SingletonRegistry()
    : size_(kRecordSize), format_(kFormat), useCount_(1), released_(false) {
    new (map_) Map();
    createMutex(&mutex_);
}

std::string SingletonRegistry::variableName() {
    return "GLW_SINGLETON_REGISTRY_" + std::to_string(getpid());
}

SingletonRegistry* SingletonRegistry::instance() {
    std::lock_guard<std::recursive_mutex> creation(instanceCreation);
    if (cachedRecord) return cachedRecord;
    const std::string name = variableName();
    std::string value;
    if (GLWEnvironmentVariables::try_get_env(name.c_str(), value, false)) {
        void* address = nullptr;
        int consumed = -1;
        const bool parsed = std::sscanf(value.c_str(), "%p%n", &address, &consumed) == 1 &&
                            consumed == static_cast<int>(value.size()) && address;
        const FaultFreeRead check = parsed ? readRecord(address) : FaultFreeRead::unreadable;
        if (check == FaultFreeRead::failed) {
            std::fprintf(stderr, "ERROR: cannot check environment var %s value %s: %s\n", name.c_str(),
                         glr::escaped(value).c_str(), std::strerror(errno));
            exitProcess(1);
        }
        if (check != FaultFreeRead::copied) {
            std::fprintf(stderr, "ERROR: Invalid environment var %s value: %s\n", name.c_str(),
                         glr::escaped(value).c_str());
            exitProcess(1);
        }
        auto* record = static_cast<SingletonRegistry*>(address);
        if (RegistryAccess::adoptable(record)) {
            RegistryAccess::adopt(record);
            cachedRecord = record;
            return record;
        }
    }
    cachedRecord = RegistryAccess::create();
    char text[32];
    std::snprintf(text, sizeof text, "%p", static_cast<void*>(cachedRecord));
    GLWEnvironmentVariables::set_env_nonempty(name.c_str(), text);
    return cachedRecord;
}

void SingletonRegistry::releaseAtExit() {
    std::lock_guard<std::recursive_mutex> creation(instanceCreation);
    if (cachedRecord) RegistryAccess::releaseCreatorUse(cachedRecord);
}

void SingletonRegistry::allowDestruction() {
    destructionAllowed = true;
}

void SingletonRegistry::unpublish() {
    instance();
    GLWEnvironmentVariables::unset_env(variableName().c_str());
}

void* findSingleton(const char* key, bool addReference) {
    return RegistryAccess::run(1, [&](SingletonRegistry*, Map& map) -> void* {
        auto it = map.find(Key(key));
        if (it == map.end()) return nullptr;
        if (addReference) ++it->second.references;
        return it->second.object;
    });
}

void registerSingleton(const char* key, void* object) {
    RegistryAccess::run(2, [&](SingletonRegistry* r, Map& map) {
        auto [it, inserted] = map.insert_or_assign(Key(key), Entry{object, &ownerTag, 1});
        if (!inserted) RegistryAccess::dropKeyUse(r);  // the key already held its use
        return it != map.end();
    });
}

bool unregisterSingleton(const char* key) {
    return RegistryAccess::run(1, [&](SingletonRegistry* r, Map& map) {
        auto it = map.find(Key(key));
        if (it == map.end() || --it->second.references != 0) return false;
        const bool ours = it->second.owner == &ownerTag;
        map.erase(it);
        RegistryAccess::dropKeyUse(r);
        return ours;
    });
}
