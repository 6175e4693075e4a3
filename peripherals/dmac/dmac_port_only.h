// The port-only class of the small DMA controller: its external ports, each
// bound to the component's port of the same name. Nothing in the platform
// creates it.
#pragma once

#include "framework/composite/port_only_wrapper.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

class Component__BD417_DMAC;

extern const loom::PortOnlyRow kBD417_DMACPorts;

namespace MT {
using Component__BD417_DMAC =
    loom::PortOnlyClass<::ZRK_TQB2_Tessel_Z44_UVO_NMS::Component__BD417_DMAC, kBD417_DMACPorts>;
}  // namespace MT

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
