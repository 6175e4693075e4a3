// What the process holds once about its own end, whichever copy of this code
// asks (the processor-model library carries one of its own): the exit steps,
// whether an ending has begun, on which thread and what it does, whether a stop was
// asked for from outside, and how the status is settled. It lives in the named singleton registry, found or
// made by the first copy that asks, and is never torn down.
#pragma once

#include "runtime/process_exit.h"

#include <pthread.h>
#include <sys/types.h>

#include <atomic>
#include <mutex>

namespace glr {

struct ProcessEnding {
    struct Step {
        ExitStep run;
        const char* what;
    };
    std::mutex stepsMutex;  // guards steps, stepCount and atExitRegistered
    Step steps[kMaxExitSteps] = {};
    int stepCount = 0;
    bool atExitRegistered = false;

    std::atomic<bool> ending{false};
    std::atomic<pthread_t> endingThread{};
    std::atomic<pid_t> endingThreadId{0};        // its id, set once endingThread is
    std::atomic<const char*> underway{nullptr};  // what it does now
    std::atomic<bool> interrupted{false};
    std::atomic<ExitStatusRule> statusRule{nullptr};
};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<pthread_t>::is_always_lock_free &&
              std::atomic<pid_t>::is_always_lock_free && std::atomic<const char*>::is_always_lock_free &&
              std::atomic<ExitStatusRule>::is_always_lock_free);

// The process's record. The first call must not come from a signal handler;
// later ones may. While finding it ends the process (a broken registry), this
// copy's own record stands in.
ProcessEnding& processEnding();

}  // namespace glr
