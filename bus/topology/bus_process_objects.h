// The bus library's two process-wide objects, shared through the named
// singleton registry with every copy of the code in the process: each is
// taken from the registry, or made and registered when no copy has done so,
// and an exit handler drops this copy's registry reference.
#pragma once

#include "runtime/locks.h"

namespace qfx {

inline constexpr const char* kBusMapSingletonKey = "N2qfx15BusMapSingletonE";
inline constexpr const char* kBusDiscoveryMutexKey = "17BusDiscoveryMutex";

// The bus map's lookup is BusMapSingleton::instance (bus_map.h), defined
// beside this one.

// The slot holding the mutex that serialises bus discovery.
MutexHandle* busDiscoveryMutex();

}  // namespace qfx
