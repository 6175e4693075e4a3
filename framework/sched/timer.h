// Timers: a callback called after a number of scheduler ticks.
#pragma once

#include "framework/sched/scheduler_object.h"

#include <cstdint>

namespace loom {
namespace v1_scheduler {

class FrequencySource;

class TimerCallback : public SchedulerObject {
public:
    // Called on expiry; returns the ticks until the next expiry, or 0 to leave
    // the timer disarmed (or as the call itself armed it).
    virtual uint64_t timerCallback() = 0;

    uint64_t timerExpired() { return timerCallback(); }
};

class Timer : public SchedulerObject {
public:
    // Not supported: reports a deprecation warning and changes nothing.
    virtual void setFrequency(FrequencySource* source) = 0;
    virtual void cancel() = 0;
    // Arms the timer `ticks` from now (0: the next delta cycle); always true.
    virtual bool set(uint64_t ticks) = 0;
    virtual bool isSet() = 0;
    // Ticks until the expiry while armed, else 0.
    virtual uint64_t remaining() = 0;
};

}  // namespace v1_scheduler
}  // namespace loom
