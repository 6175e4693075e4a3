/*
 * Brings queued router messages to the simulation thread. The router's hook calls wake(), which
 * both adds a scheduler callback and signals the controller, since either the scheduler or the
 * stop loop may be the one running; each path ends in drainCurrentThread(). beginRun() and
 * endRun() must run on the same thread, because the hook is set and removed by thread id.
 */
#include "rvx/opal/rvx_opal_sim_binding.h"

#include <thread>

namespace rvx {

OpalSimulationBinding::OpalSimulationBinding(OpalRouter& router, rvx_simcontrol_if* controller,
                                             loom::v1_scheduler::SchedulerInterfaceForComponents* scheduler)
    : router_(router), controller_(controller), scheduler_(scheduler) {}

void OpalSimulationBinding::beginRun() {
    router_.setWakeHook(std::this_thread::get_id(), [this] { wake(); });
    controller_->add_callback(this);
    // Messages queued before the hook was set did not call it, so they are looked for here.
    if (router_.hasDeliverable(std::this_thread::get_id())) wake();
}

void OpalSimulationBinding::endRun() {
    router_.drainCurrentThread();
    router_.setWakeHook(std::this_thread::get_id(), nullptr);
    controller_->remove_callback(this);
    scheduler_->removeCallback(this);
    scheduled_ = false;
}

void OpalSimulationBinding::wake() {
    // exchange() returns the old value, so of several concurrent wakes only the first adds the
    // callback.
    if (!scheduled_.exchange(true)) scheduler_->addCallback(this);
    // While stopped the scheduler's callbacks wait; the stop loop drains.
    controller_->signal_stop_wait();
}

void OpalSimulationBinding::schedulerCallback() {
    // Cleared first: a message arriving during the drain schedules the next.
    scheduled_ = false;
    router_.drainCurrentThread();
}

void OpalSimulationBinding::notify_debuggable() {
    router_.drainCurrentThread();
}

}  // namespace rvx
