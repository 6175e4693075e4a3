// The port-only class of the system control block: its eight external
// ports, each bound to the component's port of the same name. Nothing in
// the platform creates it.
#pragma once

#include "framework/composite/port_only_wrapper.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

class Component__QWELL_SysCtrl;

extern const loom::PortOnlyRow kQwellSysCtrlPorts;

namespace MT {
using Component__QWELL_SysCtrl =
    loom::PortOnlyClass<::ZRK_TQB2_Tessel_Z44_UVO_NMS::Component__QWELL_SysCtrl, kQwellSysCtrlPorts>;
}  // namespace MT

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
