// The bus library's two process-wide objects, shared through the named
// singleton registry with every copy of the code in the process: each is
// taken from the registry, or made and registered when no copy has done so,
// and an exit handler drops this copy's registry reference.
#pragma once

#include "runtime/locks.h"

namespace qfx {

class BusMapSingleton;

inline constexpr const char* kBusMapSingletonKey = "N2qfx15BusMapSingletonE";
inline constexpr const char* kBusDiscoveryMutexKey = "17BusDiscoveryMutex";

// The process's bus map (an empty one when this copy registers it).
BusMapSingleton& processBusMap();
// The slot holding the mutex that serialises bus discovery.
MutexHandle* busDiscoveryMutex();

}  // namespace qfx
