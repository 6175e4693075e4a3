// The port-only class of the RAM device: its only port, `qfxbus`, bound to
// the device's port of that name. Nothing in the platform creates it.
#pragma once

#include "framework/composite/port_only_wrapper.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

class Component__RAMDevice;

extern const loom::PortOnlyRow kRamDevicePorts;

namespace MT {
using Component__RAMDevice =
    loom::PortOnlyClass<::ZRK_TQB2_Tessel_Z44_UVO_NMS::Component__RAMDevice, kRamDevicePorts>;
}  // namespace MT

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
