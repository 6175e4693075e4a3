// The simulation controller as the export layer drives it, and the
// simulation-state callbacks it notifies.
#pragma once

#include "framework/sched/scheduler_interface.h"
#include "rvx/rvx_report_handler_if.h"

namespace rvx {

// Told when the simulation runs, stops, is debuggable while stopped, or idles.
class rvx_simcallback_if {
public:
    virtual void notify_running() = 0;
    virtual void notify_stopped() = 0;
    virtual void notify_debuggable() = 0;
    virtual void notify_idle() = 0;
    virtual ~rvx_simcallback_if() = default;
};

class rvx_simcontrol_if {
public:
    // The scheduler mapping, created on the first call.
    virtual loom::v1_scheduler::SchedulerInterfaceForComponents* get_scheduler_mapping() = 0;
    virtual rvx_report_handler_if* get_report_handler() = 0;
    // run, stop, status, shutdown, signal_stop_wait and the callback list
    // operations may be called from any host thread.
    virtual void run() = 0;
    virtual void stop() = 0;
    virtual bool status() = 0;
    // Called on the simulation thread; blocks while the simulation is stopped.
    virtual void stop_acknowledge(loom::v1_scheduler::SchedulerRunnable* runnable) = 0;
    virtual void notify_debuggable_all() = 0;
    virtual void signal_stop_wait() = 0;
    virtual void process_idle() = 0;
    virtual void shutdown() = 0;
    virtual void add_callback(rvx_simcallback_if* callback) = 0;
    virtual void remove_callback(rvx_simcallback_if* callback) = 0;
    virtual ~rvx_simcontrol_if() = default;
};

}  // namespace rvx
