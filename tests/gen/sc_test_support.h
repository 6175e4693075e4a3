// Small doubles of the scheduler's client interfaces for simulation tests.
#pragma once

#include "gen/rvx_simcontroller.h"
#include "gen/scheduler_mapping.h"

#include <systemc>

#include <functional>
#include <utility>

namespace rvx_test {

using namespace loom::v1_scheduler;

inline rvx::scheduler_mapping& mapping() {
    return *static_cast<rvx::scheduler_mapping*>(rvx::rvx_simcontroller::instance()->get_scheduler_mapping());
}

inline uint64_t now_ticks() { return sc_core::sc_time_stamp().value(); }

class FunctionTimerCallback : public TimerCallback {
public:
    explicit FunctionTimerCallback(std::function<uint64_t()> body) : body_(std::move(body)) {}
    const char* getName() override { return "test timer callback"; }
    uint64_t timerCallback() override { return body_(); }

private:
    std::function<uint64_t()> body_;
};

class FunctionRunnable : public SchedulerRunnable {
public:
    explicit FunctionRunnable(std::function<void()> body) : body_(std::move(body)) {}
    const char* getName() override { return "test runnable"; }
    void threadProc() override { body_(); }

private:
    std::function<void()> body_;
};

class FunctionCallback : public SchedulerCallback {
public:
    explicit FunctionCallback(std::function<void()> body) : body_(std::move(body)) {}
    const char* getName() override { return "test callback"; }
    void schedulerCallback() override { body_(); }

private:
    std::function<void()> body_;
};

// A SystemC thread that drives a test scenario.
inline void spawn_driver(std::function<void()> body) { sc_core::sc_spawn(std::move(body)); }

} // namespace rvx_test
