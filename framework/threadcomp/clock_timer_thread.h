// Drop-in replacements of the clock timers whose owner's "signal" runs on a
// scheduler thread of its own, where it may wait. ClockTimerThread64 joins a
// 64-bit clock timer ("timer"), a scheduler thread ("thread") and a thread
// event ("thread_event"); ClockTimerThread wraps one ClockTimerThread64 and
// speaks the 32-bit timer protocols.
#pragma once

#include <cstdint>

#include "framework/protocol/control_protocols.h"
#include "framework/protocol/timing_protocols.h"
#include "framework/threadcomp/generated_component.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

class Component__ClockTimerThread64 : public loom::GeneratedComponent {
public:
    static const loom::GeneratedTypeInfo kType;
    static const loom::GeneratedTypeRow kRow;

    Component__ClockTimerThread64(const char* qualifiedName, loom::SimulationEngine* engine,
                                  const loom::Params& parameters);
    ~Component__ClockTimerThread64() override;

    // "timer_control", passed on to the child "timer" unchanged.
    void cancel();
    void set(unsigned long cycles);
    bool isSet();
    unsigned long remaining();

    bool signalPending() const { return signal_pending; }

private:
    // Expiry of "timer": wakes the thread and leaves the timer stopped.
    unsigned long timerExpired();
    // The thread: one owner "signal" per expiry taken; never returns.
    void threadProc(unsigned int id, void* context);

    bool signal_pending = false;
    TimerCallback64_45 timer_callback;
    TimerControl64_45 timer_control;
    ClockSignal_45 clk_in;
    SchedulerThreadControl_45 thread_ctrl;
    SchedulerThreadEventControl_45 thread_event_ctrl;
    TimerCallback64_45 timer_signal;
    TimerControl64_45 timer_ctrl;
};

class Component__ClockTimerThread : public loom::GeneratedComponent {
public:
    static const loom::GeneratedTypeInfo kType;
    static const loom::GeneratedTypeRow kRow;

    Component__ClockTimerThread(const char* qualifiedName, loom::SimulationEngine* engine,
                                const loom::Params& parameters);
    ~Component__ClockTimerThread() override;

    void cancel();
    // Widened with zeros.
    void set(unsigned int cycles);
    bool isSet();
    // The low 32 bits of the 64-bit count, not saturated.
    unsigned int remaining();

private:
    // The owner's 32-bit answer widened with zeros.
    unsigned long relaySignal();

    TimerCallback_45 timer_callback;
    TimerControl_45 timer_control;
    ClockSignal_45 clk_in;
    TimerCallback64_45 timer_signal;
    Component__ClockTimerThread64* timer = nullptr;
};

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
