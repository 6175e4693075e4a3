/*
 * Creates, uses and frees POSIX mutexes and condition variables that live on the heap behind
 * handle slots. The create functions fill a slot, the operations pass its handle on and return the
 * POSIX result, and the destroy functions empty it again. Destroying an empty slot does nothing,
 * while locking and waiting need a created handle.
 */
#include "runtime/locks.h"

#include <sys/time.h>

#include <cstdio>
#include <new>
#include <stdexcept>

namespace {

[[noreturn]] void throwPosixFailure(const char* format, int error) {
    char text[80];
    std::snprintf(text, sizeof text, format, error);
    throw std::runtime_error(text);
}

}  // namespace

void createMutex(MutexHandle* slot) {
    *slot = nullptr;
    pthread_mutexattr_t attributes;
    if (int rc = pthread_mutexattr_init(&attributes))
        throwPosixFailure("pthread_mutexattr_init() returned %d\n", rc);
    auto* mutex = new pthread_mutex_t;
    int rc = pthread_mutex_init(mutex, &attributes);
    // An initialised mutex no longer needs its attributes, so they are released before the result
    // is examined, on both paths.
    pthread_mutexattr_destroy(&attributes);
    if (rc) {
        delete mutex;
        throwPosixFailure("pthread_mutex_init() returned %d\n", rc);
    }
    *slot = mutex;
}

void destroyMutex(MutexHandle* slot) {
    if (!*slot) return;
    pthread_mutex_destroy(*slot);
    delete *slot;
    *slot = nullptr;
}

int lockMutex(MutexHandle* slot) {
    return pthread_mutex_lock(*slot);
}
int unlockMutex(MutexHandle* slot) {
    return pthread_mutex_unlock(*slot);
}
int tryLockMutex(MutexHandle* slot) {
    return pthread_mutex_trylock(*slot);
}

void createCondition(ConditionHandle* slot) {
    auto* cond = new pthread_cond_t;
    pthread_cond_init(cond, nullptr);
    *slot = cond;
}

void destroyCondition(ConditionHandle* slot) {
    if (!*slot) return;
    pthread_cond_destroy(*slot);
    delete *slot;
    *slot = nullptr;
}

// The wait releases the mutex and holds it again on return. It can wake without a signal, so
// callers test their condition in a loop.
int waitCondition(ConditionHandle* cond, MutexHandle* mutex) {
    return pthread_cond_wait(*cond, *mutex);
}

timespec deadlineAfterMillis(uint32_t ms) {
    timeval now;
    gettimeofday(&now, nullptr);
    // Both parts are under a second, so at most one second carries over: 700000 us past the second
    // plus 2500 ms gives 1200000000 ns, hence 3 s more and 200000000 ns.
    const uint64_t nanos = static_cast<uint64_t>(now.tv_usec) * 1000u + (ms % 1000u) * 1000000ull;
    timespec deadline;
    deadline.tv_sec = now.tv_sec + ms / 1000u + static_cast<time_t>(nanos / 1000000000ull);
    deadline.tv_nsec = static_cast<long>(nanos % 1000000000ull);
    return deadline;
}

int waitConditionFor(ConditionHandle* cond, MutexHandle* mutex, uint32_t ms) {
    const timespec deadline = deadlineAfterMillis(ms);
    return pthread_cond_timedwait(*cond, *mutex, &deadline);
}

int signalCondition(ConditionHandle* cond) {
    return pthread_cond_signal(*cond);
}
int broadcastCondition(ConditionHandle* cond) {
    return pthread_cond_broadcast(*cond);
}

NamedLockGuard::NamedLockGuard(MutexHandle* slot, const char* name) : slot_(slot), name_(name ? name : "") {
    lockMutex(slot_);
}

// The guard keeps the slot's address, not the handle, so the slot must still hold the same mutex
// here.
NamedLockGuard::~NamedLockGuard() {
    unlockMutex(slot_);
}
