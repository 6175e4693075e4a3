// An event with manual or automatic reset on which threads wait.
#pragma once

#include "runtime/locks.h"

#include <cstdint>

class WaitMonitor {
public:
    WaitMonitor(bool manualReset, bool initiallySignalled);
    ~WaitMonitor();
    WaitMonitor(const WaitMonitor&) = delete;
    WaitMonitor& operator=(const WaitMonitor&) = delete;

    // Each operation returns 0 or the POSIX error number of its lock (and
    // then changes nothing).
    int signal();
    int reset();
    // Waits once (no loop) until signalled or the deadline; an automatic-reset
    // monitor is unsignalled afterwards. 0 or ETIMEDOUT.
    int waitFor(uint32_t ms);
    int wait();

private:
    int wake();
    int waitUntil(const timespec* deadline);

    MutexHandle mutex_ = nullptr;
    ConditionHandle condition_ = nullptr;
    uint32_t manualReset_;
    uint32_t signalled_;
};
