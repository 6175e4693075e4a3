#include "runtime/process_exit.h"

#include "runtime/held_standard_streams.h"
#include "runtime/process_ending.h"
#include "runtime/standard_output.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace {

// The last registered step not yet run, taken off the list so that it runs
// once, whichever ending comes first and whichever copy of this code runs it.
glr::ProcessEnding::Step takeLastStep() {
    glr::ProcessEnding& ending = glr::processEnding();
    const std::lock_guard<std::mutex> lock(ending.stepsMutex);
    return ending.stepCount > 0 ? ending.steps[--ending.stepCount] : glr::ProcessEnding::Step{};
}

void runExitSteps() {
    glr::ProcessEnding& ending = glr::processEnding();
    for (auto step = takeLastStep(); step.run; step = takeLastStep()) {
        ending.underway.store(step.what);
        step.run();
    }
}

// Flushes every stream; the status `status` settles to (process_exit.h).
int flushStreams(int status) {
    glr::processEnding().underway.store("the final flush of the output streams");
    // Output a stop gave up is no failure: the stop decides the status. A
    // write that failed is one, whatever stop came.
    if (status == 0 && !standardOutputWritten() && !glr::standardOutputGivenUp()) status = 1;
    std::cout.flush();
    std::clog.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    const ExitStatusRule rule = glr::processEnding().statusRule.load();
    return rule ? rule(status) : status;
}

}  // namespace

void addExitStep(ExitStep step, const char* what) {
    glr::ProcessEnding& ending = glr::processEnding();
    const std::lock_guard<std::mutex> lock(ending.stepsMutex);
    if (ending.stepCount == kMaxExitSteps) {
        std::fputs("error: too many exit steps\n", stderr);
        std::abort();
    }
    ending.steps[ending.stepCount++] = {step, what};
    // Once per process: the handler runs every copy's steps.
    if (!ending.atExitRegistered) ending.atExitRegistered = std::atexit(runExitSteps) == 0;
}

bool exitingThroughExitProcess() {
    return glr::processEnding().ending.load();
}

pid_t endingThreadId() {
    return glr::processEnding().endingThreadId.load();
}

const char* exitStepUnderway() {
    return glr::processEnding().underway.load();
}

void exitProcess(int status) {
    glr::ProcessEnding& ending = glr::processEnding();
    const pthread_t self = pthread_self();
    if (!ending.ending.exchange(true)) {
        ending.endingThread.store(self);
        ending.endingThreadId.store(::gettid());
        runExitSteps();
    } else if (!pthread_equal(ending.endingThread.load(), self)) {
        // Another thread ends the process: this one waits for it.
        for (;;) pause();
    }
    // A step that ends the process ends it at once, with its status.
    _exit(flushStreams(status));
}

void setExitStatusRule(ExitStatusRule rule) {
    glr::processEnding().statusRule.store(rule);
}
