// The port-only classes of the counter module and the timers: rows of the
// shared wrapper with each type's published ports. Nothing in the platform
// creates them.
#pragma once

#include "framework/composite/port_only_wrapper.h"
#include "peripherals/timer/counter_module.h"
#include "peripherals/timer/qwell_dual_timer.h"
#include "peripherals/timer/qwell_timer.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

extern const loom::PortOnlyRow kCounterModulePorts;
extern const loom::PortOnlyRow kQWELL_TimerPorts;
extern const loom::PortOnlyRow kQWELL_DualTimerPorts;

namespace MT {

using Component__CounterModule =
    loom::PortOnlyClass<::ZRK_TQB2_Tessel_Z44_UVO_NMS::Component__CounterModule, kCounterModulePorts>;
using Component__QWELL_Timer =
    loom::PortOnlyClass<::ZRK_TQB2_Tessel_Z44_UVO_NMS::Component__QWELL_Timer, kQWELL_TimerPorts>;
using Component__QWELL_DualTimer =
    loom::PortOnlyClass<::ZRK_TQB2_Tessel_Z44_UVO_NMS::Component__QWELL_DualTimer, kQWELL_DualTimerPorts>;

}  // namespace MT
}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
