/*
 * Arms a scheduler timer for tick 0 in the constructor and passes its expiry to the callback,
 * which is not owned and must outlive the timer.
 */
#include "framework/clock/timer_at_0.h"

namespace loom {

TimerAt0::TimerAt0(const std::string& ownerName, v1_scheduler::SchedulerInterfaceForComponents* scheduler,
                   Time0Callback* callback)
    : name_(ownerName + "_at_0"), callback_(callback) {
    if (scheduler == nullptr) return;
    timer_.reset(scheduler->createTimer(name_.c_str(), this));
    if (timer_) timer_->set(0);
}

TimerAt0::~TimerAt0() = default;

uint64_t TimerAt0::timerCallback() {
    callback_->atTimeZero();
    return 0;
}

}  // namespace loom
