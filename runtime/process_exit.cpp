#include "runtime/process_exit.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>

namespace {

// Plain storage that no destructor tears down: the steps are taken while
// the process ends.
std::mutex g_stepsMutex;
ExitStep g_steps[kMaxExitSteps];
int g_stepCount = 0;
bool g_atExitRegistered = false;

std::atomic<bool> g_ending{false};
thread_local bool t_ending = false;

// The last registered step not yet run, taken off the list so that it runs
// once, whichever ending comes first.
ExitStep takeLastStep() {
    const std::lock_guard<std::mutex> lock(g_stepsMutex);
    return g_stepCount > 0 ? g_steps[--g_stepCount] : nullptr;
}

void runExitSteps() {
    while (const ExitStep step = takeLastStep()) step();
}

void flushStreams() {
    std::cout.flush();
    std::clog.flush();
    std::cerr.flush();
    std::fflush(nullptr);
}

}  // namespace

void addExitStep(ExitStep step) {
    const std::lock_guard<std::mutex> lock(g_stepsMutex);
    if (g_stepCount == kMaxExitSteps) {
        std::fputs("error: too many exit steps\n", stderr);
        std::abort();
    }
    g_steps[g_stepCount++] = step;
    if (!g_atExitRegistered) g_atExitRegistered = std::atexit(runExitSteps) == 0;
}

void exitProcess(int status) {
    if (!t_ending) {
        t_ending = true;
        // Another thread ends the process: this one waits for it.
        if (g_ending.exchange(true))
            for (;;) pause();
        runExitSteps();
    }
    flushStreams();
    _exit(status);
}
