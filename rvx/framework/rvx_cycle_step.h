// Steps of the processor clock: the stop that ends a step of n cycles, armed
// on the simulation thread before the run that the step makes.
#pragma once

#include "framework/sched/scheduler_interface.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace rvx {

// The clock that the top wires to both processors.
constexpr double kProcessorClockHz = 25e6;

// Scheduler ticks of `tick_seconds` for `cycles` of the processor clock,
// from the tick `now`: at least one tick per cycle, and never beyond the
// last tick that 64 bits can count.
uint64_t cycle_step_ticks(uint64_t cycles, double tick_seconds, uint64_t now);

class rvx_cycle_step : private loom::v1_scheduler::TimerCallback {
public:
    // `stop` is called when an armed step has run its cycles.
    rvx_cycle_step(loom::v1_scheduler::SchedulerInterfaceForComponents& scheduler,
                   std::function<void()> stop);
    ~rvx_cycle_step() override;

    // On the simulation thread: the stop `cycles` processor cycles from now.
    void arm(uint64_t cycles);
    // On the simulation thread: drops a pending stop.
    void drop();

private:
    const char* getName() override { return "rvx_cycle_step"; }
    uint64_t timerCallback() override;

    loom::v1_scheduler::SchedulerInterfaceForComponents& scheduler_;
    std::function<void()> stop_;
    // Made on the first step.
    std::unique_ptr<loom::v1_scheduler::Timer> timer_;
};

}  // namespace rvx
