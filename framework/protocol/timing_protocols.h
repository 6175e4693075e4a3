// Generated protocols of clocks, timers, scheduler threads and instruction
// counts. None of them sets a protocol name.
#pragma once

#include "framework/protocol/protocol_generator.h"

// The signature of setupThread, declared ahead of the protocol classes because one of them has a
// connector of this type and an inline forwarder that calls it. The definitions are compiled once,
// in timing_protocols.cpp. A forward declaration of SchedulerThreadParameters is enough here,
// since only a pointer to it travels.
ZRK_DECLARE_CONNECTORS(void, (unsigned int, void*, const loom::SchedulerThreadParameters*), 1, 0, 0)

#define ZRK_CLOCK_SIGNAL(B, C)                                         \
    B(C, peer, setClock, void, (loom::v1_scheduler::FrequencySource*)) \
    B(C, peer, getClock, loom::v1_scheduler::FrequencySource*, ())     \
    B(C, peer, rateInHz, double, ())                                   \
    B(C, peer, currentTicks, unsigned long, ())

#define ZRK_CLOCK_RATE_CONTROL(B, C)                    \
    B(C, peer, set, void, (unsigned int, unsigned int)) \
    B(C, peer, set64, void, (unsigned long, unsigned long))

#define ZRK_TIMER_CONTROL(B, C)            \
    B(C, slave, cancel, void, ())          \
    B(C, slave, set, void, (unsigned int)) \
    B(C, slave, isSet, bool, ())           \
    B(C, slave, remaining, unsigned int, ())

#define ZRK_TIMER_CONTROL64(B, C)           \
    B(C, slave, cancel, void, ())           \
    B(C, slave, set, void, (unsigned long)) \
    B(C, slave, isSet, bool, ())            \
    B(C, slave, remaining, unsigned long, ())

#define ZRK_TIMER_CALLBACK(B, C) B(C, peer, signal, unsigned int, ())

#define ZRK_TIMER_CALLBACK64(B, C) B(C, peer, signal, unsigned long, ())

#define ZRK_SCHEDULER_THREAD_CONTROL(B, C)                                                        \
    B(C, slave, waitTicks, void, (unsigned long))                                                 \
    B(C, slave, setupThread, void, (unsigned int, void*, const loom::SchedulerThreadParameters*)) \
    B(C, master, threadProc, void, (unsigned int, void*))

#define ZRK_SCHEDULER_THREAD_EVENT_CONTROL(B, C) \
    B(C, slave, wait, void, ())                  \
    B(C, slave, notify, void, ())

#define ZRK_INSTRUCTION_COUNT(B, C)           \
    B(C, master, getValue, unsigned long, ()) \
    B(C, master, getRunState, unsigned int, ())

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

// A call on an implementation object ends at a connector of the port that contains it:
// setupThread(p1, p2, p3) runs port->connector.setupThread(p1, p2, p3). The scheduler thread
// protocol mixes sides: waitTicks and setupThread are slave connectors and threadProc is a master
// one, so a single port carries calls in both directions. The two timer controls differ only in
// the type that set takes and remaining returns. The 64-bit forms rely on unsigned long, which is
// 64 bits wide on LP64 platforms but 32 on LLP64 ones.
ZRK_PROTOCOL_CLASSES(ClockSignal, ClockSignal_45, ZRK_CLOCK_SIGNAL)
ZRK_PROTOCOL_CLASSES(ClockRateControl, ClockRateControl_45, ZRK_CLOCK_RATE_CONTROL)
ZRK_PROTOCOL_CLASSES(TimerControl, TimerControl_45, ZRK_TIMER_CONTROL)
ZRK_PROTOCOL_CLASSES(TimerControl64, TimerControl64_45, ZRK_TIMER_CONTROL64)
ZRK_PROTOCOL_CLASSES(TimerCallback, TimerCallback_45, ZRK_TIMER_CALLBACK)
ZRK_PROTOCOL_CLASSES(TimerCallback64, TimerCallback64_45, ZRK_TIMER_CALLBACK64)
ZRK_PROTOCOL_CLASSES(SchedulerThreadControl, SchedulerThreadControl_45, ZRK_SCHEDULER_THREAD_CONTROL)
ZRK_PROTOCOL_CLASSES(SchedulerThreadEventControl, SchedulerThreadEventControl_45,
                     ZRK_SCHEDULER_THREAD_EVENT_CONTROL)
ZRK_PROTOCOL_CLASSES(InstructionCount, InstructionCount_45, ZRK_INSTRUCTION_COUNT)

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
