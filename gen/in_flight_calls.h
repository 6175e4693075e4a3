// Callbacks called outside their list's lock, tracked so that a removal made
// on another thread can wait until a call already under way has ended.
#pragma once

#include "runtime/locks.h"

#include <thread>
#include <utility>
#include <vector>

namespace rvx {

class InFlightCalls {
public:
    InFlightCalls();
    ~InFlightCalls();
    InFlightCalls(const InFlightCalls&) = delete;
    InFlightCalls& operator=(const InFlightCalls&) = delete;

    // Called with `mutex` held: waits (releasing it meanwhile) while a thread
    // other than the caller is calling `entry`. A thread removing the entry it
    // is calling itself returns at once.
    void wait_until_idle(const void* entry, MutexHandle* mutex);

private:
    friend class InFlightCall;
    void begin(const void* entry);
    void end(const void* entry);

    std::vector<std::pair<const void*, std::thread::id>> calls_;
    ConditionHandle ended_ = nullptr;
};

// Marks `entry` as being called by this thread for the guard's lifetime and
// releases `mutex` meanwhile. Constructed with the mutex held; holds it again
// when destroyed.
class InFlightCall {
public:
    InFlightCall(InFlightCalls& calls, MutexHandle* mutex, const void* entry);
    ~InFlightCall();
    InFlightCall(const InFlightCall&) = delete;
    InFlightCall& operator=(const InFlightCall&) = delete;

private:
    InFlightCalls& calls_;
    MutexHandle* mutex_;
    const void* entry_;
};

}  // namespace rvx
