// A second copy of the bus library, loaded by the tests into a linker
// namespace of its own, with its own static data.
#include <cstddef>

#include "bus/topology/bus_map.h"
#include "bus/topology/bus_process_objects.h"

extern "C" void* second_copy_bus_map() {
    return &qfx::BusMapSingleton::instance();
}

extern "C" std::size_t second_copy_node_count() {
    return qfx::BusMapSingleton::numNodes();
}

extern "C" void* second_copy_discovery_mutex() {
    return *qfx::busDiscoveryMutex();
}

// The result of trying to lock the discovery mutex from this copy, which
// unlocks it again when it got it.
extern "C" int second_copy_try_discovery_lock() {
    const int result = tryLockMutex(qfx::busDiscoveryMutex());
    if (result == 0) unlockMutex(qfx::busDiscoveryMutex());
    return result;
}
