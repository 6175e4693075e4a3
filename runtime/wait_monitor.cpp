/*
 * Implements an event as a flag guarded by a mutex, with a condition variable for the waiters.
 * Setting or clearing the flag wakes waiters while the mutex is still held, and both public waits
 * go through waitUntil, which does not block when the flag is already set.
 */
#include "runtime/wait_monitor.h"

WaitMonitor::WaitMonitor(bool manualReset, bool initiallySignalled)
    : manualReset_(manualReset ? 1 : 0), signalled_(initiallySignalled ? 1 : 0) {
    createMutex(&mutex_);
    createCondition(&condition_);
}

WaitMonitor::~WaitMonitor() {
    destroyCondition(&condition_);
    destroyMutex(&mutex_);
}

int WaitMonitor::wake() {
    return manualReset_ ? broadcastCondition(&condition_) : signalCondition(&condition_);
}

int WaitMonitor::signal() {
    if (int rc = lockMutex(&mutex_)) return rc;
    signalled_ = 1;
    int rc = wake();
    unlockMutex(&mutex_);
    return rc;
}

int WaitMonitor::reset() {
    if (int rc = lockMutex(&mutex_)) return rc;
    signalled_ = 0;
    int rc = wake();
    unlockMutex(&mutex_);
    return rc;
}

int WaitMonitor::waitUntil(const timespec* deadline) {
    if (int rc = lockMutex(&mutex_)) return rc;
    int rc = 0;
    if (!signalled_)
        rc = deadline ? pthread_cond_timedwait(condition_, mutex_, deadline)
                      : waitCondition(&condition_, &mutex_);
    // The flag is cleared after a timeout too, as rc is not consulted.
    if (!manualReset_) signalled_ = 0;
    unlockMutex(&mutex_);
    return rc;
}

int WaitMonitor::waitFor(uint32_t ms) {
    // The deadline is fixed before the lock is taken, so time spent getting the mutex counts
    // towards ms.
    const timespec deadline = deadlineAfterMillis(ms);
    return waitUntil(&deadline);
}

int WaitMonitor::wait() {
    return waitUntil(nullptr);
}
