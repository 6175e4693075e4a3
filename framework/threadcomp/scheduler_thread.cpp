/*
 * Adapts scheduler threads and thread signals to component ports. setupThread creates a Runnable
 * and a scheduler thread for it; the scheduler enters Runnable::threadProc, which leads to runBody
 * and from there to the body bound on the control port. A finished Runnable is only put on a list,
 * because it cannot be destroyed while its own body is still on the stack, and later calls release
 * it. The event component wraps one ThreadSignal. Both find the scheduler in onInit, and until
 * then their operations do nothing.
 */
#include "framework/threadcomp/scheduler_thread.h"

#include <algorithm>

#include "framework/connect/behaviour_binding.h"
#include "framework/sched/component_interface_lookup.h"
#include "framework/schedaccess/tick_conversion.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

const loom::GeneratedTypeInfo Component__SchedulerThread::kType = {
    "SchedulerThread", "Scheduler",
    "A SchedulerThread instance represents a co-routine thread in the simulation."};

const loom::GeneratedTypeRow Component__SchedulerThread::kRow = {
    &kType, nullptr, 0, nullptr, 0, &loom::constructGenerated<Component__SchedulerThread>};

Component__SchedulerThread::Runnable::Runnable(Component__SchedulerThread* component, uint32_t id,
                                               void* context, uint64_t stackSize, std::string name)
    : component(component), id(id), context(context), stackSize(stackSize), name(std::move(name)) {}

Component__SchedulerThread::Runnable::~Runnable() = default;

void Component__SchedulerThread::Runnable::threadProc() {
    component->runBody(*this);
}

// Only the stack size is known. For any other property the value is set to 0 and the answer is
// false; a null pointer may be passed to ask only whether the property exists.
bool Component__SchedulerThread::Runnable::getThreadProperty(uint32_t property, uint64_t* value) {
    const bool known = property == loom::v1_scheduler::TP_STACK_SIZE;
    if (value) *value = known ? stackSize : 0;
    return known;
}

Component__SchedulerThread::Component__SchedulerThread(const char* qualifiedName,
                                                       loom::SimulationEngine* engine,
                                                       const loom::Params& parameters)
    : GeneratedComponent(qualifiedName, engine, parameters, kRow) {
    // Only these two behaviours are implemented here. threadProc on the same port is supplied by
    // the connected component, as ClockTimerThread64 does.
    loom::bindBehaviour<&Component__SchedulerThread::waitTicks>(control.connector.waitTicks, this);
    loom::bindBehaviour<&Component__SchedulerThread::setupThread>(control.connector.setupThread, this);
    publishSlavePort("clk_in", &clk_in);
    publishSlavePort("control", &control);
}

Component__SchedulerThread::~Component__SchedulerThread() = default;

void Component__SchedulerThread::onInit() {
    scheduler = loom::getSchedulerInterface(simulationEngine(), "behavior init", splitInstancePath().c_str());
    // Each component starts one thread by itself, with id 0, no context and the default stack
    // size; further threads come from setupThread calls on the port.
    setupThread(0, nullptr, nullptr);
}

void Component__SchedulerThread::onTerminate() {
    // Covers only bodies that have returned. The Runnable of a body still in progress stays in
    // runnables.
    releaseFinishedRunnables();
}

void Component__SchedulerThread::setupThread(unsigned int id, void* context,
                                             const loom::SchedulerThreadParameters* parameters) {
    if (scheduler == nullptr) return;
    // The list owns the Runnable before the scheduler sees it. Since it is held by unique_ptr, the
    // raw pointer given to the scheduler stays valid when the list grows.
    auto* runnable = runnables
                         .emplace_back(std::make_unique<Runnable>(
                             this, id, context, parameters ? parameters->stackSize : kDefaultStackSize,
                             splitInstancePath()))
                         .get();
    runnable->thread.reset(scheduler->createThread(getHierarchicalName().c_str(), runnable));
    if (runnable->thread) runnable->thread->start();
    // Frees threads that ended earlier. The new Runnable could be among them if its body has
    // already returned, so it must not be touched after this call.
    releaseFinishedRunnables();
}

void Component__SchedulerThread::waitTicks(unsigned long cycles) {
    if (scheduler == nullptr) return;
    auto& getClock = clk_in.connector.getClock;
    // With no clock bound there is no wait at all. Otherwise 5 cycles at 1 GHz with a 1 ps tick
    // become a wait of 5000 ticks.
    if (!getClock.isUnbound()) scheduler->wait(loom::cyclesToTicks(cycles, getClock(), scheduler));
    // Other bodies may have ended during the wait. The calling thread's own Runnable cannot be
    // freed here, because runBody lists it only after its body has returned.
    releaseFinishedRunnables();
}

void Component__SchedulerThread::runBody(Runnable& runnable) {
    // The body is preceded by a wait of 0 ticks in both cases. The direct call is needed because
    // waitTicks would skip the wait without a clock. The scheduler is not null here, since
    // setupThread creates no Runnable without one.
    if (clk_in.connector.getClock.isUnbound())
        scheduler->wait(uint64_t(0));
    else
        waitTicks(0);
    releaseFinishedRunnables();
    auto& threadProc = control.connector.threadProc;
    // With no body bound, the thread simply ends.
    if (!threadProc.isUnbound()) threadProc(runnable.id, runnable.context);
    // Must be the last use of the Runnable: once listed, it may be destroyed by the next release,
    // together with the scheduler thread it owns.
    finishedRunnables.push_back(&runnable);
}

void Component__SchedulerThread::releaseFinishedRunnables() {
    while (!finishedRunnables.empty()) {
        const Runnable* runnable = finishedRunnables.back();
        // Taken off the list before the erase, so that no pointer to a destroyed Runnable remains
        // there.
        finishedRunnables.pop_back();
        // The search finds its entry because each listed pointer comes from runnables and is
        // listed once, when its body returns. Erasing at end() would be undefined.
        runnables.erase(std::find_if(runnables.begin(), runnables.end(),
                                     [runnable](const auto& owned) { return owned.get() == runnable; }));
    }
}

const loom::GeneratedTypeInfo Component__SchedulerThreadEvent::kType = {
    "SchedulerThreadEvent", "Scheduler",
    "A SchedulerThreadEvent instance is an auto-reset boolean condition variable other threads can wait on."};

const loom::GeneratedTypeRow Component__SchedulerThreadEvent::kRow = {
    &kType, nullptr, 0, nullptr, 0, &loom::constructGenerated<Component__SchedulerThreadEvent>};

Component__SchedulerThreadEvent::Component__SchedulerThreadEvent(const char* qualifiedName,
                                                                 loom::SimulationEngine* engine,
                                                                 const loom::Params& parameters)
    : GeneratedComponent(qualifiedName, engine, parameters, kRow) {
    loom::bindBehaviour<&Component__SchedulerThreadEvent::wait>(control.connector.wait, this);
    loom::bindBehaviour<&Component__SchedulerThreadEvent::notify>(control.connector.notify, this);
    publishSlavePort("control", &control);
}

Component__SchedulerThreadEvent::~Component__SchedulerThreadEvent() = default;

void Component__SchedulerThreadEvent::onInit() {
    scheduler = loom::getSchedulerInterface(simulationEngine(), "behavior init", splitInstancePath().c_str());
    // The signal belongs to this component, which deletes it in onTerminate.
    if (scheduler) signal = scheduler->createThreadSignal(getHierarchicalName().c_str());
}

void Component__SchedulerThreadEvent::onTerminate() {
    delete signal;
    // Reset so that a wait or notify after termination does nothing instead of using the deleted
    // signal.
    signal = nullptr;
}

// Returns at once when there is no signal. No state is kept here, so a notification sent before
// the wait is missed; callers need a flag of their own, like signal_pending in ClockTimerThread64.
void Component__SchedulerThreadEvent::wait() {
    if (scheduler && signal) scheduler->wait(signal);
}

void Component__SchedulerThreadEvent::notify() {
    if (signal) signal->notify();
}

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
