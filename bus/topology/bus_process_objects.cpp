#include "bus/topology/bus_process_objects.h"

#include <cstdlib>

#include "bus/topology/bus_map.h"
#include "runtime/singleton_registry.h"

namespace qfx {

namespace {

// This copy's cached addresses; they also keep both objects reachable after
// the exit handlers have dropped their registry entries.
BusMapSingleton* cachedBusMap = nullptr;
MutexHandle cachedBusDiscoveryMutex = nullptr;

void releaseBusMapKey() {
    unregisterSingleton(kBusMapSingletonKey);
}

void releaseBusDiscoveryMutexKey() {
    unregisterSingleton(kBusDiscoveryMutexKey);
}

// The object registered under `key` (taking a reference), else the one
// `make` builds, registered under it. Either way `releaseKey` runs at exit;
// the object itself is never freed, as other copies may still hold it.
template <typename T, typename Make>
T* findOrRegisterBusObject(const char* key, Make make, void (*releaseKey)()) {
    auto* found = static_cast<T*>(findSingleton(key, true));
    if (found == nullptr) {
        found = make();
        registerSingleton(key, found);
    }
    std::atexit(releaseKey);
    return found;
}

MutexHandle makeBusDiscoveryMutex() {
    MutexHandle mutex = nullptr;
    createMutex(&mutex);
    return mutex;
}

}  // namespace

BusMapSingleton& BusMapSingleton::instance() {
    if (cachedBusMap == nullptr) {
        cachedBusMap = findOrRegisterBusObject<BusMapSingleton>(
            kBusMapSingletonKey, [] { return new BusMapSingleton; }, releaseBusMapKey);
    }
    return *cachedBusMap;
}

MutexHandle* busDiscoveryMutex() {
    if (cachedBusDiscoveryMutex == nullptr) {
        cachedBusDiscoveryMutex = findOrRegisterBusObject<pthread_mutex_t>(
            kBusDiscoveryMutexKey, makeBusDiscoveryMutex, releaseBusDiscoveryMutexKey);
    }
    return &cachedBusDiscoveryMutex;
}

namespace {

// Both objects join the registry at start-up, before any module needs them.
[[maybe_unused]] const bool busObjectsAtStartUp = (BusMapSingleton::instance(), busDiscoveryMutex(), true);

}  // namespace

}  // namespace qfx
