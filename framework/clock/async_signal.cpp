/*
 * Passes a signal on through the scheduler instead of directly: one arriving on async_control
 * queues the callback object, and when the scheduler runs it, signalOutput raises async_callback.
 */
#include "framework/clock/async_signal.h"

#include "framework/connect/behaviour_binding.h"
#include "framework/sched/scheduler_interface.h"

namespace loom {

void AsyncSignalSchedulerCallback::schedulerCallback() {
    component_->signalOutput();
}

AsyncSignal::AsyncSignal(const std::string& name, SimulationEngine* context)
    : ComponentWithSchedulerAccess(name, context) {
    publishPeerPort("async_callback", &async_callback);
    publishPeerPort("async_control", &async_control);
    bindBehaviour<&AsyncSignal::queueSignal>(async_control.connector.signal, this);
    callback_ = std::make_unique<AsyncSignalSchedulerCallback>(getHierarchicalName(), this);
    addNeutralFallback(&async_callback, async_callback.connector.signal);
    bindBehaviour<&AsyncSignal::init>(controlPort().connector.init, this);
}

AsyncSignal::~AsyncSignal() {
    // The scheduler was given a raw pointer, so the callback is withdrawn before it is destroyed.
    if (scheduler) scheduler->removeCallback(callback_.get());
    callback_.reset();
}

void AsyncSignal::signalOutput() {
    async_callback.connector.signal();
}

void AsyncSignal::queueSignal() {
    // Without a scheduler the signal is dropped.
    if (scheduler) scheduler->addCallback(callback_.get());
}

void AsyncSignal::init() {
    using Raiser = ConcreteConnectorBaseN<void()>;
    // The connected raisers resolve their calls before this connector does; those of another type
    // fail the cast and are skipped.
    for (DirectedConnectorBase* raiser : async_control.connector.signal.connectedFrom()) {
        if (auto* typed = dynamic_cast<Raiser*>(raiser)) typed->resolveCall();
    }
    async_control.connector.signal.resolveCall();
}

}  // namespace loom
