// Stands for the scheduler mapping itself when it acknowledges a stop.
#pragma once

#include "framework/sched/scheduler_thread.h"

namespace rvx {

class scheduler_mapping;

class clear_stop_request_proxy_class : public loom::v1_scheduler::SchedulerRunnable {
public:
    explicit clear_stop_request_proxy_class(scheduler_mapping* mapping) : mapping_(mapping) {}

    const char* getName() override { return "rvx::clear_stop_request_proxy_class"; }
    void threadProc() override {}
    void clearStopRequest() override;

private:
    scheduler_mapping* mapping_;
};

}  // namespace rvx
