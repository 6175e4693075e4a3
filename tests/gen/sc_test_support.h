// Small doubles of the scheduler's client interfaces.
#pragma once

#include "framework/sched/scheduler_interface.h"

#include <cstdint>
#include <functional>
#include <utility>

namespace rvx_test {

using namespace loom::v1_scheduler;

// Lets a test pass a lambda as a timer callback. What the body returns goes back to the scheduler
// unchanged.
class FunctionTimerCallback : public TimerCallback {
public:
    explicit FunctionTimerCallback(std::function<uint64_t()> body) : body_(std::move(body)) {}
    const char* getName() override { return "test timer callback"; }
    uint64_t timerCallback() override { return body_(); }

private:
    std::function<uint64_t()> body_;
};

// The thread's procedure ends when the body returns. A test may derive from this class to override
// more of the interface, such as stopRequest.
class FunctionRunnable : public SchedulerRunnable {
public:
    explicit FunctionRunnable(std::function<void()> body) : body_(std::move(body)) {}
    const char* getName() override { return "test runnable"; }
    void threadProc() override { body_(); }

private:
    std::function<void()> body_;
};

// The body often captures locals of the test by reference, so those must outlive the last call.
class FunctionCallback : public SchedulerCallback {
public:
    explicit FunctionCallback(std::function<void()> body) : body_(std::move(body)) {}
    const char* getName() override { return "test callback"; }
    void schedulerCallback() override { body_(); }

private:
    std::function<void()> body_;
};

}  // namespace rvx_test
