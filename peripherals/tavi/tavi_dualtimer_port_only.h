// The port-only class of the four-timer block: its fourteen external ports,
// each bound to the component's port of the same name. Nothing in the
// platform creates it.
#pragma once

#include "framework/composite/port_only_wrapper.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

class Component__TAVI_DualTimer;

extern const loom::PortOnlyRow kTaviDualTimerPorts;

namespace MT {
using Component__TAVI_DualTimer =
    loom::PortOnlyClass<::ZRK_TQB2_Tessel_Z44_UVO_NMS::Component__TAVI_DualTimer, kTaviDualTimerPorts>;
}  // namespace MT

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
