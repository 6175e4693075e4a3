// The port-only class of the FPGA system control: its six external ports,
// each bound to the component's port of the same name. Nothing in the
// platform creates it.
#pragma once

#include "framework/composite/port_only_wrapper.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

class Component__FPGA_SysCtrl;

extern const loom::PortOnlyRow kFpgaSysCtrlPorts;

namespace MT {
using Component__FPGA_SysCtrl =
    loom::PortOnlyClass<::ZRK_TQB2_Tessel_Z44_UVO_NMS::Component__FPGA_SysCtrl, kFpgaSysCtrlPorts>;
}  // namespace MT

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
