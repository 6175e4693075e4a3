// The system component's port "qediExec": what every debug interface asks
// of the simulation as a whole (run, stop, cycle steps, reset, the mode,
// system properties, target information, lock tokens, runnables, proxying)
// and the notifications raised back to the debug interfaces through it.
//
// Every behaviour may be called from any host thread. "run" and "stop" go
// straight to the controller; the mode and the locks are read from the run
// state; what touches the simulation runs on the simulation thread (the
// thread that builds this object), handed over through the queue when the
// caller is elsewhere. The queue is drained through the scheduler's
// asynchronous callbacks while the simulation runs and in the controller's
// stop loop while it is stopped; before the run it keeps what it is given
// for the run, and after the run it refuses everything.
//
// Notifications are raised on the simulation thread, each only when a debug
// interface implements it: "callbackModeChangeRun" and
// "callbackModeChangeStop" as the run state changes, "callbackReset" after a
// reset made through "reset", "callbackMessage" for each message of the
// tree, and "callbackKillInterface" once when the run ends.
#pragma once

#include "framework/protocol/execution_ports.h"
#include "rvx/framework/rvx_cycle_step.h"
#include "rvx/framework/rvx_handover.h"
#include "rvx/framework/rvx_run_state.h"
#include "rvx/rvx_simcontrol_if.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace rvx {

class rvx_control_driver;
class rvx_debug_map;

class rvx_exec_control : private rvx_simcallback_if {
public:
    // `controller` may be null: nothing then runs or stops, and cycle steps
    // are not supported.
    explicit rvx_exec_control(rvx_simcontrol_if* controller);
    ~rvx_exec_control() override;
    rvx_exec_control(const rvx_exec_control&) = delete;
    rvx_exec_control& operator=(const rvx_exec_control&) = delete;

    loom::QEDIExecutionControlProtocolLoomComposer& port() { return port_; }
    // The one hand-over of work to the simulation thread.
    rvx_handover_queue& handover() { return queue_; }

    // Resets go through `driver`; target information comes from `map`.
    void attach_tree(rvx_control_driver& driver, const rvx_debug_map& map);
    // On the simulation thread, when the run begins: running, or stopped
    // for a run that starts stopped (the controller's stop is then already
    // requested), which tells nothing until it first runs.
    void begin_run(bool running);
    // On the simulation thread, when the run ends: stopped, every hand-over
    // refused from now on, then "callbackKillInterface".
    void end_run();
    // Every later request to run or change the simulation is refused.
    void shut_down() { state_.shut_down(); }
    // From any thread: "callbackMessage" with `text`.
    void message(const std::string& text);

    // For the layer's other debugger front ends (Opal's simulation time):
    // the one run state, the one run function and the stop of "qediExec".
    bool running() const { return state_.running(); }
    quorix::QEDIReturn_t request_run() { return run(); }
    void request_stop() { stop(); }
    // Called on the simulation thread after each change of the run state.
    void set_run_state_listener(std::function<void(bool running)> listener) {
        run_state_listener_ = std::move(listener);
    }

private:
    // The behaviours of "qediExec".
    quorix::QEDIReturn_t run();
    quorix::QEDIReturn_t step_cycle(unsigned long cycles);
    quorix::QEDIReturn_t stop();
    quorix::QEDIReturn_t reset(unsigned int level);
    std::string get_system_property(const std::string& name);
    quorix::QEDIReturn_t get_target_info(quorix::QEDI* iface, quorix::QEDITargetInfo_t* info);
    unsigned int get_exec_mode() { return state_.running() ? 1 : 0; }
    void* lock_sim_state() { return state_.lock(); }
    void release_sim_state(void* token) { state_.release(token); }
    quorix::QEDIReturn_t run_runnable(loom::Runnable& runnable);
    bool get_proxying_ok() { return !queue_.on_draining_thread(); }

    // The controller's simulation-state callbacks.
    void notify_running() override;
    void notify_stopped() override;
    void notify_debuggable() override;
    void notify_idle() override {}

    // The scheduler's asynchronous callback that drains the queue.
    class drain_callback : public loom::v1_scheduler::SchedulerCallback {
    public:
        explicit drain_callback(rvx_exec_control& owner) : owner_(owner) {}
        const char* getName() override { return "rvx_exec_control"; }
        void schedulerCallback() override;

    private:
        rvx_exec_control& owner_;
    };

    // Brings the simulation thread to the queue, running or stopped.
    void wake_simulation();
    // Runs `work` on the simulation thread; QEDI_RET_GENERAL_ERROR when the
    // hand-over was refused, else the result that `work` leaves.
    template <class Work>
    quorix::QEDIReturn_t on_simulation_thread(Work work);
    void change_run_state(bool running);

    rvx_simcontrol_if* controller_;
    loom::v1_scheduler::SchedulerInterfaceForComponents* scheduler_;
    rvx_control_driver* driver_ = nullptr;
    const rvx_debug_map* map_;
    rvx_run_state state_;
    std::function<void(bool)> run_state_listener_;
    std::unique_ptr<rvx_cycle_step> step_;
    drain_callback drain_callback_{*this};
    std::atomic<bool> drain_scheduled_{false};
    rvx_handover_queue queue_;
    loom::QEDIExecutionControlProtocolLoomComposer port_;
};

}  // namespace rvx
