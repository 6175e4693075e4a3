// The program's simulation controller: runs, stops, queries and shuts down the
// simulation for the export layer, owns the scheduler mapping and tells the
// registered callbacks when the simulation stops, runs, is debuggable or idle.
#pragma once

#include "gen/in_flight_calls.h"
#include "runtime/wait_monitor.h"
#include "rvx/rvx_simcontrol_if.h"

#include <thread>
#include <vector>

namespace rvx {

class scheduler_mapping;

class rvx_simcontroller : public rvx_simcontrol_if {
public:
    enum state_t : int { kShutdown = 0, kRunning = 1, kRunRequested = 2, kStopped = 3 };

    // The one controller, built on the first call (on the host thread that
    // runs sc_main) and destroyed at process exit.
    static rvx_simcontroller* instance();

    // Reads GLW_RVX_STOP_PERIOD and GLW_RVX_DISABLE_IDLE.
    rvx_simcontroller();
    ~rvx_simcontroller() override;
    rvx_simcontroller(const rvx_simcontroller&) = delete;
    rvx_simcontroller& operator=(const rvx_simcontroller&) = delete;

    loom::v1_scheduler::SchedulerInterfaceForComponents* get_scheduler_mapping() override;
    rvx_report_handler_if* get_report_handler() override;
    void run() override;
    void stop() override;
    bool status() override;
    void stop_acknowledge(loom::v1_scheduler::SchedulerRunnable* runnable) override;
    void notify_debuggable_all() override;
    void signal_stop_wait() override;
    void process_idle() override;
    void shutdown() override;
    void add_callback(rvx_simcallback_if* callback) override;
    void remove_callback(rvx_simcallback_if* callback) override;

    int state();
    int stop_period_ms() const { return stop_period_ms_; }
    bool idle_disabled() const { return idle_disabled_; }

private:
    using notification = void (rvx_simcallback_if::*)();

    void notify_all(notification operation, const char* lock_name);
    void notify_running_all();
    void notify_stopped_all();
    void notify_idle_all();
    // Holds the simulation thread while stopped; called with the status mutex held.
    void hold_while_stopped();
    // sc_stop on the simulation thread.
    void stop_simulation();

    WaitMonitor monitor_{false, false};
    int state_ = kRunning;
    std::vector<rvx_simcallback_if*> callbacks_;
    scheduler_mapping* mapping_ = nullptr;
    bool run_pending_ = false;
    // A stop that came while a run was requested and had not yet begun.
    bool stop_pending_ = false;
    int stop_period_ms_ = 20;
    bool idle_disabled_ = false;
    InFlightCalls callbacks_in_flight_;
    // The host thread that built the controller: the one that runs sc_main.
    std::thread::id main_thread_;
    // A shutdown from another thread before the mapping existed.
    bool shutdown_deferred_ = false;
};

}  // namespace rvx
