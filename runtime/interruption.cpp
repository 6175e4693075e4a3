#include "runtime/interruption.h"

#include <atomic>

namespace glr {

namespace {

std::atomic<bool> g_interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free);

}  // namespace

void setInterrupted(bool interrupted) {
    g_interrupted.store(interrupted);
}

bool interrupted() {
    return g_interrupted.load();
}

}  // namespace glr
