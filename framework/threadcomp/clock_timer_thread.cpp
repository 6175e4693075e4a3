/*
 * Moves a timer's expiry from the timer callback onto a scheduler thread. In ClockTimerThread64
 * the child timer calls timerExpired, which raises signal_pending and notifies the event;
 * threadProc, running on the child thread, takes the flag, calls the owner's signal and arms the
 * timer again with a nonzero answer. Control calls go straight down to the child timer.
 * ClockTimerThread puts a 32-bit interface around one ClockTimerThread64, passing control calls
 * down and the owner's answer back up.
 */
#include "framework/threadcomp/clock_timer_thread.h"

#include "framework/connect/behaviour_binding.h"
#include <iterator>

#include "framework/clock/clock_factories.h"
#include "framework/threadcomp/generated_factories.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {
namespace {

// The constructor picks these rows by position, so their order must stay in step with the indexes
// used there.
const loom::GeneratedChildRow kClockTimerThread64Children[] = {
    {"timer", &loom::createClockTimer64Factory, nullptr, nullptr, 0},
    {"thread", &new_SchedulerThread_ComponentFactory, nullptr, nullptr, 0},
    {"thread_event", &new_SchedulerThreadEvent_ComponentFactory, nullptr, nullptr, 0},
};

// The constructor casts this child to Component__ClockTimerThread64 without a check, so the
// factory named here must go on producing that type.
const loom::GeneratedChildRow kClockTimerThreadChildren[] = {
    {"timer", &new_ClockTimerThread64_ComponentFactory, nullptr, nullptr, 0},
};

}  // namespace

const loom::GeneratedTypeInfo Component__ClockTimerThread64::kType = {
    "ClockTimerThread64", "Clocking",
    "A ClockTimerThread64 is a drop-in replacement for ClockTimer64. The main difference to the ClockTimer "
    "component is that the ClockTimerThread runs the signal() callback from a proper scheduler thread. This "
    "mean "
    "that the signal() function may directly or indirectly invoke wait() functions to wait for time or "
    "events. "
    "This is not allowed for the ClockTimer component which does not use a thread. Components which issue "
    "bus "
    "transactions from within the timer signal() callback must use ClockTimerThread(64) rather than "
    "ClockTimer(64)."};

const loom::GeneratedTypeRow Component__ClockTimerThread64::kRow = {
    &kType,
    nullptr,
    0,
    kClockTimerThread64Children,
    std::size(kClockTimerThread64Children),
    &loom::constructGenerated<Component__ClockTimerThread64>};

const loom::GeneratedTypeInfo Component__ClockTimerThread::kType = {
    "ClockTimerThread", "Clocking",
    "A ClockTimerThread(64) is a drop-in replacement for a ClockTimer(64) component. The main difference to "
    "the "
    "ClockTimer component is that the ClockTimerThread runs the signal() callback from a proper scheduler "
    "thread. "
    "This mean that the signal() function may directly or indirectly invoke wait() functions to wait for "
    "time or "
    "events. This is not allowed for the ClockTimer component which does not use a thread. Components which "
    "issue "
    "bus transactions from within the timer signal() callback must use ClockTimerThread(64) rather than "
    "ClockTimer(64)."};

const loom::GeneratedTypeRow Component__ClockTimerThread::kRow = {
    &kType,
    nullptr,
    0,
    kClockTimerThreadChildren,
    std::size(kClockTimerThreadChildren),
    &loom::constructGenerated<Component__ClockTimerThread>};

Component__ClockTimerThread64::Component__ClockTimerThread64(const char* qualifiedName,
                                                             loom::SimulationEngine* engine,
                                                             const loom::Params& parameters)
    : GeneratedComponent(qualifiedName, engine, parameters, kRow) {
    // The children must exist before the wiring below, which asks each of them for its ports.
    loom::ComponentBase* timer = createChild(kRow.children[0]);
    loom::ComponentBase* thread = createChild(kRow.children[1]);
    loom::ComponentBase* threadEvent = createChild(kRow.children[2]);

    // The first four bindings answer the owner's calls on timer_control. The last two answer the
    // children: thread_ctrl.threadProc is the body that the thread runs, and timer_signal.signal
    // is what the child timer calls on expiry.
    loom::bindBehaviour<&Component__ClockTimerThread64::cancel>(timer_control.connector.cancel, this);
    loom::bindBehaviour<&Component__ClockTimerThread64::set>(timer_control.connector.set, this);
    loom::bindBehaviour<&Component__ClockTimerThread64::isSet>(timer_control.connector.isSet, this);
    loom::bindBehaviour<&Component__ClockTimerThread64::remaining>(timer_control.connector.remaining, this);
    loom::bindBehaviour<&Component__ClockTimerThread64::threadProc>(thread_ctrl.connector.threadProc, this);
    loom::bindBehaviour<&Component__ClockTimerThread64::timerExpired>(timer_signal.connector.signal, this);

    publishMasterPort("timer_callback", &timer_callback);
    publishSlavePort("timer_control", &timer_control);
    publishSlavePort("clk_in", &clk_in);

    // The incoming clock goes to both children, so the thread's waits and the timer's cycles are
    // measured by the same clock.
    clk_in.connectTo(thread->findPort("clk_in"));
    clk_in.connectTo(timer->findPort("clk_in"));
    thread_ctrl.connectTo(thread->findPort("control"));
    thread_event_ctrl.connectTo(threadEvent->findPort("control"));
    // The child's callback ends at the internal timer_signal and not at the owner's
    // timer_callback. That detour brings each expiry to timerExpired, and the owner is called only
    // from threadProc.
    timer->findPort("timer_callback")->connectTo(&timer_signal);
    timer_ctrl.connectTo(timer->findPort("timer_control"));
}

Component__ClockTimerThread64::~Component__ClockTimerThread64() = default;

void Component__ClockTimerThread64::cancel() {
    timer_ctrl.connector.cancel();
}

void Component__ClockTimerThread64::set(unsigned long cycles) {
    timer_ctrl.connector.set(cycles);
}

bool Component__ClockTimerThread64::isSet() {
    return timer_ctrl.connector.isSet();
}

unsigned long Component__ClockTimerThread64::remaining() {
    return timer_ctrl.connector.remaining();
}

// Runs inside the timer's callback, where waiting is not allowed, so it only records the expiry
// and wakes the thread. It returns 0 because the next interval is not known until the owner's
// signal has answered in threadProc.
unsigned long Component__ClockTimerThread64::timerExpired() {
    // Set before the notification so that the expiry is kept even if the thread is not waiting at
    // that moment, for instance while the owner's signal is itself blocked.
    signal_pending = true;
    thread_event_ctrl.connector.notify();
    return 0;
}

void Component__ClockTimerThread64::threadProc(unsigned int, void*) {
    for (;;) {
        // Waits only when no expiry is outstanding. If the owner arms 10 cycles inside signal and
        // then waits for 25, the timer expires meanwhile and finds nobody waiting on the event;
        // the flag makes the next round skip this wait. Several expiries during one signal call
        // merge into a single further call.
        if (!signal_pending) thread_event_ctrl.connector.wait();
        // Cleared before the owner is called. Clearing it afterwards would erase an expiry that
        // arrived during the call.
        signal_pending = false;
        const unsigned long next = timer_callback.connector.signal();
        // The interval starts when signal has returned, so time spent waiting inside it adds to
        // the period: an answer of 100 after a wait of 5 cycles puts the next expiry about 105
        // cycles after the last. An answer of 0 leaves alone whatever the owner armed during the
        // call.
        if (next != 0) timer_ctrl.connector.set(next);
    }
}

Component__ClockTimerThread::Component__ClockTimerThread(const char* qualifiedName,
                                                         loom::SimulationEngine* engine,
                                                         const loom::Params& parameters)
    : GeneratedComponent(qualifiedName, engine, parameters, kRow) {
    // Kept as the concrete type because the control methods below call the child directly and not
    // through a port.
    timer = static_cast<Component__ClockTimerThread64*>(createChild(kRow.children[0]));

    loom::bindBehaviour<&Component__ClockTimerThread::cancel>(timer_control.connector.cancel, this);
    loom::bindBehaviour<&Component__ClockTimerThread::set>(timer_control.connector.set, this);
    loom::bindBehaviour<&Component__ClockTimerThread::isSet>(timer_control.connector.isSet, this);
    loom::bindBehaviour<&Component__ClockTimerThread::remaining>(timer_control.connector.remaining, this);
    loom::bindBehaviour<&Component__ClockTimerThread::relaySignal>(timer_signal.connector.signal, this);

    publishMasterPort("timer_callback", &timer_callback);
    publishSlavePort("timer_control", &timer_control);
    publishSlavePort("clk_in", &clk_in);

    clk_in.connectTo(timer->findPort("clk_in"));
    // The child speaks the 64-bit callback protocol, so its signal goes to relaySignal, which
    // calls the owner's 32-bit one.
    timer->findPort("timer_callback")->connectTo(&timer_signal);
}

Component__ClockTimerThread::~Component__ClockTimerThread() = default;

void Component__ClockTimerThread::cancel() {
    timer->cancel();
}

void Component__ClockTimerThread::set(unsigned int cycles) {
    timer->set(cycles);
}

bool Component__ClockTimerThread::isSet() {
    return timer->isSet();
}

unsigned int Component__ClockTimerThread::remaining() {
    // The cast keeps the low bits only: 0x100000005 would become 5. Both ways of arming through
    // this wrapper, set() and the answer passed on by relaySignal(), supply 32-bit values.
    return static_cast<unsigned int>(timer->remaining());
}

// Called from the child's threadProc, hence on its scheduler thread, so the owner may wait here
// too. A nonzero answer arms the child's timer again there.
unsigned long Component__ClockTimerThread::relaySignal() {
    return timer_callback.connector.signal();
}

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
