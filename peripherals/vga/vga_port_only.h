// The port-only class of the VGA interface: its six ports, each bound to the
// component's port of the same name. Nothing in the platform creates it.
#pragma once

#include "framework/composite/port_only_wrapper.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

class Component__TQB2_VGA;

extern const loom::PortOnlyRow kTqb2VgaPorts;

namespace MT {
using Component__TQB2_VGA =
    loom::PortOnlyClass<::ZRK_TQB2_Tessel_Z44_UVO_NMS::Component__TQB2_VGA, kTqb2VgaPorts>;
}  // namespace MT

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
