// The simulation controller's mutexes, shared by every copy of this code in
// the process through the named singleton registry.
#pragma once

#include "runtime/locks.h"

namespace rvx {

struct simulation_controller_mutexes {
    MutexHandle callbacks = nullptr;  // guards the callback list
    MutexHandle status = nullptr;     // guards the state and run pending
};

// The key of the record in the named singleton registry.
inline constexpr const char* kSimulationControllerMutexesKey = "29simulation_controller_mutexes";

// Found in, or created into, the registry on first use.
simulation_controller_mutexes& controller_mutexes();

}  // namespace rvx
