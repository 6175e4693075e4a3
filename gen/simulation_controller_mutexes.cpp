/*
 * Finds or creates the process's shared mutex record on the first call and returns the cached
 * pointer on later ones.
 */
#include "gen/simulation_controller_mutexes.h"

#include "runtime/singleton_registry.h"

#include <cstdlib>
#include <mutex>

namespace rvx {

namespace {

simulation_controller_mutexes* g_mutexes = nullptr;

void unregister_mutexes() {
    unregisterSingleton(kSimulationControllerMutexesKey);
}

simulation_controller_mutexes* find_or_create() {
    auto* found =
        static_cast<simulation_controller_mutexes*>(findSingleton(kSimulationControllerMutexesKey, true));
    if (!found) {
        found = new simulation_controller_mutexes;
        // Both mutexes exist before the record is registered, so a later lookup by key never finds
        // it half built.
        createMutex(&found->callbacks);
        createMutex(&found->status);
        registerSingleton(kSimulationControllerMutexesKey, found);
    }
    std::atexit(unregister_mutexes);
    return found;
}

}  // namespace

simulation_controller_mutexes& controller_mutexes() {
    static std::once_flag once;
    // Concurrent first callers wait here until g_mutexes is set.
    std::call_once(once, [] { g_mutexes = find_or_create(); });
    return *g_mutexes;
}

}  // namespace rvx
