#include "opal/control/opal_shutdown_signal.h"

#include <atomic>

#include "runtime/singleton_registry.h"

namespace opal {
namespace r0main {

namespace {

// One per process: a library with its own copy of this code sees the
// program's raise.
std::atomic<bool>& shutdownSignalled() {
    static std::atomic<bool>* const signalled = findOrMakeSingleton<std::atomic<bool>>("OpalShutdownSignal");
    return *signalled;
}

}  // namespace

void raiseShutdownSignal() {
    shutdownSignalled().store(true, std::memory_order_release);
}

bool isShutdownSignalled() {
    return shutdownSignalled().load(std::memory_order_acquire);
}

}  // namespace r0main
}  // namespace opal
