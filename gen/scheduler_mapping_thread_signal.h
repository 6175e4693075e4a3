// A thread signal: an event on which scheduler threads wait.
#pragma once

#include "framework/sched/scheduler_thread.h"

#include <systemc>

#include <string>

namespace rvx {

class scheduler_mapping;

class scheduler_mapping_ThreadSignal : public loom::v1_scheduler::ThreadSignal {
public:
    scheduler_mapping_ThreadSignal(scheduler_mapping* mapping, const char* name);
    ~scheduler_mapping_ThreadSignal() override;

    const char* getName() override { return name_.c_str(); }
    // Wakes the threads waiting now; before the simulation runs it is lost.
    void notify() override;

    const sc_core::sc_event& event() const { return event_; }

private:
    std::string name_;
    scheduler_mapping* mapping_;
    const char* event_name_ = "thread_signal";
    sc_core::sc_event event_;
};

}  // namespace rvx
