// A one-shot scheduler timer that expires once at the start of the simulation.
#pragma once

#include <memory>
#include <string>

#include "framework/sched/scheduler_interface.h"

namespace loom {

class TimerAt0 : public v1_scheduler::TimerCallback {
public:
    class Time0Callback {
    public:
        virtual ~Time0Callback() = default;
        virtual void atTimeZero() = 0;
    };

    // Armed for 0 ticks at once; nothing happens without a scheduler.
    TimerAt0(const std::string& ownerName, v1_scheduler::SchedulerInterfaceForComponents* scheduler,
             Time0Callback* callback);
    ~TimerAt0() override;

    const char* getName() override { return name_.c_str(); }
    uint64_t timerCallback() override;

private:
    std::string name_;
    Time0Callback* callback_;
    std::unique_ptr<v1_scheduler::Timer> timer_;
};

}  // namespace loom
