// The port-only classes of the scheduler and clocking types: rows of the
// shared wrapper with each type's ports (its child control ports left out).
// Nothing in the platform creates them.
#pragma once

#include "framework/composite/port_only_wrapper.h"
#include "framework/threadcomp/clock_timer_thread.h"
#include "framework/threadcomp/scheduler_thread.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

extern const loom::PortOnlyRow kSchedulerThreadPorts;
extern const loom::PortOnlyRow kSchedulerThreadEventPorts;
extern const loom::PortOnlyRow kClockTimerThreadPorts;
extern const loom::PortOnlyRow kClockTimerThread64Ports;

namespace MT {

using Component__SchedulerThread =
    loom::PortOnlyClass<::ZRK_TQB2_Tessel_Z44_UVO_NMS::Component__SchedulerThread, kSchedulerThreadPorts>;
using Component__SchedulerThreadEvent =
    loom::PortOnlyClass<::ZRK_TQB2_Tessel_Z44_UVO_NMS::Component__SchedulerThreadEvent,
                        kSchedulerThreadEventPorts>;
using Component__ClockTimerThread =
    loom::PortOnlyClass<::ZRK_TQB2_Tessel_Z44_UVO_NMS::Component__ClockTimerThread, kClockTimerThreadPorts>;
using Component__ClockTimerThread64 =
    loom::PortOnlyClass<::ZRK_TQB2_Tessel_Z44_UVO_NMS::Component__ClockTimerThread64,
                        kClockTimerThread64Ports>;

}  // namespace MT
}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
