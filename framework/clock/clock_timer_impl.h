// The state machine shared by the 32- and 64-bit clock timers: counts in
// cycles of the clock on "clk_in", arms the scheduler timer in chunks of at
// most 2^30 cycles, holds a request while the clock is missing or at 0 Hz and
// keeps the remaining cycles across frequency changes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "framework/clock/timer_at_0.h"
#include "framework/sched/scheduler_interface.h"

namespace loom {

// Set to a true value, arming also adds the ticks by which the calling
// scheduler thread runs ahead of the current time.
inline constexpr const char* kTimerLocalTimeVariable = "GLINTRUN_ENABLE_TIMER_LOCAL_TIME";

class ClockTimer64_Impl : public v1_scheduler::TimerCallback,
                          public TimerAt0::Time0Callback,
                          public v1_scheduler::FrequencyObserver {
public:
    static constexpr uint64_t kChunkLimit = uint64_t(1) << 30;

    // `scheduler` may be null: the timer then never fires.
    ClockTimer64_Impl(const std::string& ownerName, v1_scheduler::SchedulerInterfaceForComponents* scheduler);
    // Leaves the clock; deletes both scheduler timers.
    ~ClockTimer64_Impl() override;

    const char* getName() override { return name_.c_str(); }
    // Expiry of the main timer: the next interval in ticks, 0 to stop.
    uint64_t timerCallback() override;
    void atTimeZero() override;
    // The owner's "signal": the next interval in cycles, 0 to stop.
    virtual uint64_t callSignal() = 0;
    virtual void frequencyUpdate();
    virtual void sourceDestroyed();

    void notifyFrequencyChanged(v1_scheduler::FrequencySource*) override { frequencyUpdate(); }
    void notifyFrequencySourceDestroyed(v1_scheduler::FrequencySource*) override { sourceDestroyed(); }

    void set(uint64_t cycles);
    void cancel();
    bool isSet();
    uint64_t remaining();
    void setClock(v1_scheduler::FrequencySource* clock);

    v1_scheduler::FrequencySource* clock() const { return clock_; }
    bool usesLocalTime() const { return useLocalTime_; }
    // The clock was connected and had a known frequency at the start.
    bool clockKnownAtTimeZero() const { return clockKnownAtTimeZero_; }

private:
    uint64_t remainingCycles();
    // Ticks by which the running scheduler thread is ahead of the current time.
    uint64_t localTimeOffset();
    void armMain(uint64_t ticks);
    void cancelMain();
    bool mainIsSet();
    uint64_t mainRemaining();

    std::string name_;
    v1_scheduler::SchedulerInterfaceForComponents* scheduler_;
    std::unique_ptr<v1_scheduler::Timer> main_;
    v1_scheduler::FrequencySource* clock_ = nullptr;
    std::unique_ptr<TimerAt0> timeZero_;
    double cachedFrequency_ = 0.0;
    uint64_t laterCycles_ = 0;
    uint64_t pendingCycles_ = 0;
    bool pending_ = false;
    bool useLocalTime_ = false;
    bool clockKnownAtTimeZero_ = false;
};

// The implementation of a timer whose owner answers "signal" on `Port`.
template <class Port>
class ClockTimerImplFor : public ClockTimer64_Impl {
public:
    ClockTimerImplFor(const std::string& ownerName, v1_scheduler::SchedulerInterfaceForComponents* scheduler,
                      Port& callbackPort)
        : ClockTimer64_Impl(ownerName, scheduler), port_(callbackPort) {}

    // A 32-bit answer is widened without sign.
    uint64_t callSignal() override { return port_.connector.signal(); }

private:
    Port& port_;
};

}  // namespace loom
