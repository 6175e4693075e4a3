#include "opal/control/opal_shutdown_signal.h"

#include <atomic>

namespace opal {
namespace r0main {

namespace {

std::atomic<bool> shutdownSignalled{false};

}  // namespace

void raiseShutdownSignal() {
    shutdownSignalled.store(true, std::memory_order_release);
}

bool isShutdownSignalled() {
    return shutdownSignalled.load(std::memory_order_acquire);
}

}  // namespace r0main
}  // namespace opal
