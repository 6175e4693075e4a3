// Thin wrappers around POSIX mutexes and condition variables, addressed
// through pointer-sized handle slots so that a handle can live in shared
// records, and a lock guard that carries a debug name.
#pragma once

#include <pthread.h>

#include <cstdint>
#include <string>

// The address of a heap-allocated POSIX mutex (default attributes).
using MutexHandle = pthread_mutex_t*;
// The address of a heap-allocated POSIX condition variable.
using ConditionHandle = pthread_cond_t*;

// Sets *slot to a new mutex. Throws std::runtime_error with
// "pthread_mutexattr_init() returned %d\n" or "pthread_mutex_init() returned %d\n",
// or std::bad_alloc.
void createMutex(MutexHandle* slot);
// Destroys and frees the mutex; the slot is set to null.
void destroyMutex(MutexHandle* slot);
// The POSIX operations; results are POSIX error numbers.
int lockMutex(MutexHandle* slot);
int unlockMutex(MutexHandle* slot);
int tryLockMutex(MutexHandle* slot);

void createCondition(ConditionHandle* slot);
void destroyCondition(ConditionHandle* slot);
int waitCondition(ConditionHandle* cond, MutexHandle* mutex);
// One wait until now + ms on the wall clock; 0 or ETIMEDOUT.
int waitConditionFor(ConditionHandle* cond, MutexHandle* mutex, uint32_t ms);
int signalCondition(ConditionHandle* cond);
int broadcastCondition(ConditionHandle* cond);

// The absolute wall-clock time ms milliseconds from now.
timespec deadlineAfterMillis(uint32_t ms);

// Locks the mutex in `slot` for its lifetime; `name` says which lock it is.
class NamedLockGuard {
public:
    NamedLockGuard(MutexHandle* slot, const char* name);
    ~NamedLockGuard();
    NamedLockGuard(const NamedLockGuard&) = delete;
    NamedLockGuard& operator=(const NamedLockGuard&) = delete;

    const std::string& name() const { return name_; }

private:
    MutexHandle* slot_;
    std::string name_;
};
