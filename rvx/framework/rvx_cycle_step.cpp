/*
 * Calls a stop function after a given number of processor cycles, using a scheduler timer whose
 * delay is computed in ticks and limited to the range of the tick counter.
 */
#include "rvx/framework/rvx_cycle_step.h"

#include <cmath>
#include <limits>
#include <utility>

namespace rvx {

uint64_t cycle_step_ticks(uint64_t cycles, double tick_seconds, uint64_t now) {
    constexpr uint64_t kLastTick = std::numeric_limits<uint64_t>::max();
    const double exact = std::round(1.0 / (kProcessorClockHz * tick_seconds));
    // Casting a double outside the range of uint64_t is undefined, hence the upper bound; the
    // lower bound of 1 also keeps the division below from dividing by zero.
    const uint64_t per_cycle = exact < 1.0                    ? 1
                               : exact >= std::ldexp(1.0, 64) ? kLastTick
                                                              : static_cast<uint64_t>(exact);
    const uint64_t room = kLastTick - now;
    // Dividing avoids an overflowing product: with room 10 and 3 ticks per cycle, 3 cycles give 9
    // and 4 give 10.
    return cycles > room / per_cycle ? room : cycles * per_cycle;
}

rvx_cycle_step::rvx_cycle_step(loom::v1_scheduler::SchedulerInterfaceForComponents& scheduler,
                               std::function<void()> stop)
    : scheduler_(scheduler), stop_(std::move(stop)) {}

rvx_cycle_step::~rvx_cycle_step() = default;

void rvx_cycle_step::arm(uint64_t cycles) {
    // Created on the first call and reused by later ones.
    if (!timer_) timer_.reset(scheduler_.createTimer(getName(), this));
    timer_->set(cycle_step_ticks(cycles, scheduler_.getTickLength(), scheduler_.getCurrentTime()));
}

void rvx_cycle_step::drop() {
    if (timer_) timer_->cancel();
}

uint64_t rvx_cycle_step::timerCallback() {
    stop_();
    return 0;
}

}  // namespace rvx
