// The port-only classes of the scheduler and clocking types: rows of the
// shared wrapper with each type's ports (its child control ports left out).
// Nothing in the platform creates them.
#pragma once

#include <string>

#include "framework/composite/port_only_wrapper.h"
#include "framework/threadcomp/clock_timer_thread.h"
#include "framework/threadcomp/scheduler_thread.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

extern const loom::PortOnlyRow kSchedulerThreadPorts;
extern const loom::PortOnlyRow kSchedulerThreadEventPorts;
extern const loom::PortOnlyRow kClockTimerThreadPorts;
extern const loom::PortOnlyRow kClockTimerThread64Ports;

namespace MT {

// A port-only class over `Target` whose ports `Row` lists.
template <class Target, const loom::PortOnlyRow& Row>
class ThreadPortOnly : public loom::PortOnlyWrapperOf<Target> {
public:
    ThreadPortOnly(loom::ComponentFactory* factory, const loom::WrapperOptions& entry,
                   const std::string& name, const std::string& instanceName, loom::SimulationEngine* engine,
                   const loom::Params& params)
        : loom::PortOnlyWrapperOf<Target>(Row, factory, entry, name, instanceName, engine, params) {}
};

using Component__SchedulerThread =
    ThreadPortOnly<::ZRK_TQB2_Tessel_Z44_UVO_NMS::Component__SchedulerThread, kSchedulerThreadPorts>;
using Component__SchedulerThreadEvent =
    ThreadPortOnly<::ZRK_TQB2_Tessel_Z44_UVO_NMS::Component__SchedulerThreadEvent,
                   kSchedulerThreadEventPorts>;
using Component__ClockTimerThread =
    ThreadPortOnly<::ZRK_TQB2_Tessel_Z44_UVO_NMS::Component__ClockTimerThread, kClockTimerThreadPorts>;
using Component__ClockTimerThread64 =
    ThreadPortOnly<::ZRK_TQB2_Tessel_Z44_UVO_NMS::Component__ClockTimerThread64, kClockTimerThread64Ports>;

}  // namespace MT
}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
