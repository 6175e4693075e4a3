// Work handed to the simulation thread from any host thread.
#pragma once

#include "framework/sched/scheduler_object.h"

namespace loom {
namespace v1_scheduler {

class SchedulerCallback : public SchedulerObject {
public:
    // Runs on the simulation thread.
    virtual void schedulerCallback() = 0;

    void run() { schedulerCallback(); }
};

}  // namespace v1_scheduler
}  // namespace loom
