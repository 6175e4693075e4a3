#include "runtime/process_exit.h"

#include "runtime/process_ending.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace {

// The last registered step not yet run, taken off the list so that it runs
// once, whichever ending comes first and whichever copy of this code runs it.
ExitStep takeLastStep() {
    glr::ProcessEnding& ending = glr::processEnding();
    const std::lock_guard<std::mutex> lock(ending.stepsMutex);
    return ending.stepCount > 0 ? ending.steps[--ending.stepCount] : nullptr;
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
    glr::ProcessEnding& ending = glr::processEnding();
    const std::lock_guard<std::mutex> lock(ending.stepsMutex);
    if (ending.stepCount == kMaxExitSteps) {
        std::fputs("error: too many exit steps\n", stderr);
        std::abort();
    }
    ending.steps[ending.stepCount++] = step;
    // Once per process: the handler runs every copy's steps.
    if (!ending.atExitRegistered) ending.atExitRegistered = std::atexit(runExitSteps) == 0;
}

bool exitingThroughExitProcess() {
    return glr::processEnding().ending.load();
}

void exitProcess(int status) {
    glr::ProcessEnding& ending = glr::processEnding();
    const pthread_t self = pthread_self();
    if (!ending.ending.exchange(true)) {
        ending.endingThread.store(self);
        runExitSteps();
    } else if (!pthread_equal(ending.endingThread.load(), self)) {
        // Another thread ends the process: this one waits for it.
        for (;;) pause();
    }
    // A step that ends the process ends it at once, with its status.
    flushStreams();
    _exit(status);
}
