// The drain points of the simulation thread: one scheduler callback per batch
// of messages while the simulation runs, the debuggable notification (woken
// by signal_stop_wait) while it is stopped.
#pragma once

#include <atomic>

#include "framework/sched/scheduler_callback.h"
#include "framework/sched/scheduler_interface.h"
#include "rvx/opal/rvx_opal_router.h"
#include "rvx/rvx_simcontrol_if.h"

namespace rvx {

class OpalSimulationBinding : private loom::v1_scheduler::SchedulerCallback, private rvx_simcallback_if {
public:
    OpalSimulationBinding(OpalRouter& router, rvx_simcontrol_if* controller,
                          loom::v1_scheduler::SchedulerInterfaceForComponents* scheduler);
    OpalSimulationBinding(const OpalSimulationBinding&) = delete;
    OpalSimulationBinding& operator=(const OpalSimulationBinding&) = delete;

    // On the simulation thread at the start of the simulation: installs the
    // router's wake hook for this thread and the controller callback, and
    // wakes at once when messages are queued.
    void beginRun();
    // On the simulation thread when the run ends: drains once, then removes
    // the hook and the callback. Afterwards only processPendingMessages
    // delivers.
    void endRun();

private:
    const char* getName() override { return "rvx::OpalSimulationBinding"; }
    void schedulerCallback() override;
    void notify_running() override {}
    void notify_stopped() override {}
    void notify_debuggable() override;
    void notify_idle() override {}
    // Any thread: one scheduler callback per batch, and signal_stop_wait.
    void wake();

    OpalRouter& router_;
    rvx_simcontrol_if* controller_;
    loom::v1_scheduler::SchedulerInterfaceForComponents* scheduler_;
    std::atomic<bool> scheduled_{false};
};

}  // namespace rvx
