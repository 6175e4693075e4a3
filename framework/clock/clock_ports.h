// The ports of the clock library: clock signals, clock rate control, timer
// control and timer callbacks, and the two sides of an asynchronous signal.
#pragma once

#include "framework/protocol/protocol_generator.h"
#include "framework/sched/frequency_source.h"

// A clock travels as its frequency source.
#define ZRK_LOOM_CLOCK_SIGNAL(B, C)                                \
    B(C, peer, rateInHz, double, ())                               \
    B(C, peer, currentTicks, unsigned long, ())                    \
    B(C, peer, getClock, loom::v1_scheduler::FrequencySource*, ()) \
    B(C, peer, setClock, void, (loom::v1_scheduler::FrequencySource*))

#define ZRK_LOOM_CLOCK_RATE_CONTROL(B, C)               \
    B(C, peer, set, void, (unsigned int, unsigned int)) \
    B(C, peer, set64, void, (unsigned long, unsigned long))

#define ZRK_LOOM_TIMER_CONTROL(B, C)       \
    B(C, slave, cancel, void, ())          \
    B(C, slave, set, void, (unsigned int)) \
    B(C, slave, isSet, bool, ())           \
    B(C, slave, remaining, unsigned int, ())

#define ZRK_LOOM_TIMER_CONTROL64(B, C)      \
    B(C, slave, cancel, void, ())           \
    B(C, slave, set, void, (unsigned long)) \
    B(C, slave, isSet, bool, ())            \
    B(C, slave, remaining, unsigned long, ())

#define ZRK_LOOM_TIMER_CALLBACK(B, C) B(C, peer, signal, unsigned int, ())
#define ZRK_LOOM_TIMER_CALLBACK64(B, C) B(C, peer, signal, unsigned long, ())
#define ZRK_LOOM_ASYNC_SIGNAL(B, C) B(C, slave, signal, void, ())

namespace loom {

// "getClock" answers null and "setClock" does nothing while no connected
// port implements them; "rateInHz" and "currentTicks" have no fallback.
ZRK_PORT_CLASS(ClockSignal, ZRK_LOOM_CLOCK_SIGNAL)
ZRK_PORT_CLASS(ClockRateControl, ZRK_LOOM_CLOCK_RATE_CONTROL)
ZRK_PORT_CLASS(TimerControl, ZRK_LOOM_TIMER_CONTROL)
ZRK_PORT_CLASS(TimerControl64, ZRK_LOOM_TIMER_CONTROL64)
ZRK_PORT_CLASS(TimerCallbackPort, ZRK_LOOM_TIMER_CALLBACK)
ZRK_PORT_CLASS(TimerCallback64Port, ZRK_LOOM_TIMER_CALLBACK64)
ZRK_PORT_CLASS(AsyncCallback, ZRK_LOOM_ASYNC_SIGNAL)
ZRK_PORT_CLASS(AsyncControl, ZRK_LOOM_ASYNC_SIGNAL)

}  // namespace loom
