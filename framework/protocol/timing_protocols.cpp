/*
 * Compiles the timing protocols' constructors and destructors and the one connector signature that
 * their header declares for itself. Each port is built without default bindings, so what an
 * operation does depends on what is bound to its connector.
 */
#include "framework/protocol/timing_protocols.h"

#include "framework/connect/typed_connector_impl.h"

// Pairs with the declaration in the header; the two argument lists must stay identical.
ZRK_INSTANTIATE_CONNECTORS(void, (unsigned int, void*, const loom::SchedulerThreadParameters*), 1, 0, 0)

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

ZRK_DEFINE_PROTOCOL(ClockSignal, ClockSignal_45, ZRK_CLOCK_SIGNAL, "")
ZRK_DEFINE_PROTOCOL(ClockRateControl, ClockRateControl_45, ZRK_CLOCK_RATE_CONTROL, "")
ZRK_DEFINE_PROTOCOL(TimerControl, TimerControl_45, ZRK_TIMER_CONTROL, "")
ZRK_DEFINE_PROTOCOL(TimerControl64, TimerControl64_45, ZRK_TIMER_CONTROL64, "")
ZRK_DEFINE_PROTOCOL(TimerCallback, TimerCallback_45, ZRK_TIMER_CALLBACK, "")
ZRK_DEFINE_PROTOCOL(TimerCallback64, TimerCallback64_45, ZRK_TIMER_CALLBACK64, "")
ZRK_DEFINE_PROTOCOL(SchedulerThreadControl, SchedulerThreadControl_45, ZRK_SCHEDULER_THREAD_CONTROL, "")
ZRK_DEFINE_PROTOCOL(SchedulerThreadEventControl, SchedulerThreadEventControl_45,
                    ZRK_SCHEDULER_THREAD_EVENT_CONTROL, "")
ZRK_DEFINE_PROTOCOL(InstructionCount, InstructionCount_45, ZRK_INSTRUCTION_COUNT, "")

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
