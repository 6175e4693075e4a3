// The board's reset requests, run after the call that made them has
// returned: each request is queued and a scheduler timer set to 0 ticks runs
// the queued resets in arrival order, one per request, in a later delta
// cycle at the same simulated time. Without a scheduler a request runs at
// once.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "framework/sched/scheduler_interface.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

class BoardResetQueue : private loom::v1_scheduler::TimerCallback {
public:
    using Scheduler = loom::v1_scheduler::SchedulerInterfaceForComponents;

    // `findScheduler` is asked at each request until it answers; `reset`
    // runs one request with its level.
    BoardResetQueue(std::string ownerName, std::function<Scheduler*()> findScheduler,
                    std::function<void(int level)> reset);
    ~BoardResetQueue() override;

    void request(int level);

private:
    const char* getName() override { return name_.c_str(); }
    uint64_t timerCallback() override;

    std::string name_;
    std::function<Scheduler*()> findScheduler_;
    std::function<void(int)> reset_;
    std::deque<int> pending_;
    std::unique_ptr<loom::v1_scheduler::Timer> timer_;
};

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
