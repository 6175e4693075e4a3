/*
 * Turns the requests of debug interfaces into controller calls, run state checks and work on the
 * simulation thread, and reports back through the same port. Requests that touch the simulation
 * pass through on_simulation_thread, which holds the caller until they have run or been refused.
 * The start and end of the run and the controller's callbacks all meet in change_run_state.
 * attach_tree has to come first for resets to reach the driver and for target information to come
 * from the tree.
 */
#include "rvx/framework/rvx_exec_control.h"

#include "debug/core/qedi_runnable.h"
#include "rvx/framework/rvx_control_driver.h"
#include "rvx/framework/rvx_debug_map.h"
#include "rvx/framework/rvx_system_properties.h"

#include <utility>

namespace rvx {

namespace {

// Target information before the tree is attached.
const rvx_debug_map kNoDebugInterfaces;

template <class Connector, class... Args>
void notify_if_bound(Connector& notification, Args&&... args) {
    if (!notification.isUnbound()) notification(std::forward<Args>(args)...);
}

}  // namespace

rvx_exec_control::rvx_exec_control(rvx_simcontrol_if* controller)
    : controller_(controller),
      scheduler_(controller ? controller->get_scheduler_mapping() : nullptr),
      map_(&kNoDebugInterfaces),
      queue_([this] { wake_simulation(); }) {
    if (scheduler_) step_ = std::make_unique<rvx_cycle_step>(*scheduler_, [this] { controller_->stop(); });
    auto& c = port_.connector;
    loom::bindBehaviour<&rvx_exec_control::run>(c.run, this);
    loom::bindBehaviour<&rvx_exec_control::step_cycle>(c.stepCycle, this);
    loom::bindBehaviour<&rvx_exec_control::stop>(c.stop, this);
    loom::bindBehaviour<&rvx_exec_control::reset>(c.reset, this);
    loom::bindBehaviour<&rvx_exec_control::get_system_property>(c.getSystemProperty, this);
    loom::bindBehaviour<&rvx_exec_control::get_target_info>(c.getTargetInfo, this);
    loom::bindBehaviour<&rvx_exec_control::get_exec_mode>(c.getExecMode, this);
    loom::bindBehaviour<&rvx_exec_control::lock_sim_state>(c.lockSimState, this);
    loom::bindBehaviour<&rvx_exec_control::release_sim_state>(c.releaseSimState, this);
    loom::bindBehaviour<&rvx_exec_control::run_runnable>(c.runRunnable, this);
    loom::bindBehaviour<&rvx_exec_control::get_proxying_ok>(c.getProxyingOK, this);
    // Registered last, because the callbacks use the step, the queue and the connectors set up
    // above.
    if (controller_) controller_->add_callback(this);
}

rvx_exec_control::~rvx_exec_control() {
    // Closing first releases callers still waiting in the queue, and later posts are refused
    // without waking the scheduler or the controller.
    queue_.close();
    if (scheduler_) scheduler_->removeCallback(&drain_callback_);
    if (controller_) controller_->remove_callback(this);
}

void rvx_exec_control::attach_tree(rvx_control_driver& driver, const rvx_debug_map& map) {
    driver_ = &driver;
    map_ = &map;
}

void rvx_exec_control::begin_run(bool running) {
    change_run_state(running);
}

void rvx_exec_control::end_run() {
    // Shut down before the stop is told, so that a debug interface answering it with a run request
    // is refused.
    state_.shut_down();
    change_run_state(false);
    queue_.close();
    notify_if_bound(port_.connector.callbackKillInterface);
}

void rvx_exec_control::message(const std::string& text) {
    if (queue_.on_draining_thread()) {
        notify_if_bound(port_.connector.callbackMessage, text);
        return;
    }
    // The text is copied into the task, which may run after this call has returned. A refused
    // message is dropped silently.
    queue_.post({[this, text] { notify_if_bound(port_.connector.callbackMessage, text); }, [] {}});
}

template <class Work>
quorix::QEDIReturn_t rvx_exec_control::on_simulation_thread(Work work) {
    quorix::QEDIReturn_t result = quorix::QEDI_RET_GENERAL_ERROR;
    // Capturing by reference works because call() returns only once the work has run or been
    // refused; after a refusal, result still holds the error set above.
    queue_.call([&] { result = work(); });
    return result;
}

quorix::QEDIReturn_t rvx_exec_control::run() {
    return state_.request_run([this] {
        if (controller_) controller_->run();
    });
}

quorix::QEDIReturn_t rvx_exec_control::step_cycle(unsigned long cycles) {
    if (!step_) return quorix::QEDI_RET_NOT_SUPPORTED;
    return on_simulation_thread([&] {
        // Checked before arming, so a refused step leaves no timer behind; zero cycles succeed
        // without starting a run.
        quorix::QEDIReturn_t result = state_.may_change();
        if (result != quorix::QEDI_RET_OK || cycles == 0) return result;
        // Armed before the run, so that the cycles count from where the simulation now stands. If
        // the run is refused the stop is dropped, or it could cut short a later run.
        step_->arm(cycles);
        result = run();
        if (result != quorix::QEDI_RET_OK) step_->drop();
        return result;
    });
}

quorix::QEDIReturn_t rvx_exec_control::stop() {
    if (controller_) controller_->stop();
    return quorix::QEDI_RET_OK;
}

quorix::QEDIReturn_t rvx_exec_control::reset(unsigned int level) {
    if (level != 0) return quorix::QEDI_RET_BAD_VALUE;
    return on_simulation_thread([&] {
        const quorix::QEDIReturn_t result = state_.may_change();
        if (result != quorix::QEDI_RET_OK) return result;
        if (driver_) driver_->reset(static_cast<int>(level));
        notify_if_bound(port_.connector.callbackReset, level);
        return result;
    });
}

std::string rvx_exec_control::get_system_property(const std::string& name) {
    std::string value;
    on_simulation_thread([&] {
        value = rvx_system_property(name);
        return quorix::QEDI_RET_OK;
    });
    return value;
}

quorix::QEDIReturn_t rvx_exec_control::get_target_info(quorix::QEDI* iface, quorix::QEDITargetInfo_t* info) {
    return map_->target_info(iface, info);
}

quorix::QEDIReturn_t rvx_exec_control::run_runnable(loom::Runnable& runnable) {
    return on_simulation_thread([&] {
        runnable.run();
        return quorix::QEDI_RET_OK;
    });
}

void rvx_exec_control::change_run_state(bool running) {
    if (!state_.set_running(running)) return;
    if (running)
        notify_if_bound(port_.connector.callbackModeChangeRun);
    else
        notify_if_bound(port_.connector.callbackModeChangeStop);
    if (run_state_listener_) run_state_listener_(running);
}

void rvx_exec_control::notify_running() {
    change_run_state(true);
}

void rvx_exec_control::notify_stopped() {
    // The step ends at the first stop: its own is dropped.
    if (step_) step_->drop();
    // Told after the drop: a debug interface may arm its next step from inside this notification,
    // and a later drop would cancel that one.
    change_run_state(false);
}

void rvx_exec_control::notify_debuggable() {
    queue_.drain();
}

void rvx_exec_control::drain_callback::schedulerCallback() {
    // Cleared before draining, so that a task posted once drain() has found the queue empty can
    // schedule another callback. Cleared afterwards, such a task could be left waiting behind a
    // flag that is still set.
    owner_.drain_scheduled_.store(false);
    owner_.queue_.drain();
}

void rvx_exec_control::wake_simulation() {
    // The exchange keeps at most one callback pending, however many posts get here before it
    // starts. The signal below serves the stopped case, where the controller's loop drains through
    // notify_debuggable.
    if (scheduler_ && !drain_scheduled_.exchange(true)) scheduler_->addCallback(&drain_callback_);
    if (controller_) controller_->signal_stop_wait();
}

}  // namespace rvx
