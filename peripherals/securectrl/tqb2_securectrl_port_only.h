// The port-only class of the secure control register block: its published
// ports in publication order, each bound to the component's port of the
// same name. Nothing in the platform creates it.
#pragma once

#include "framework/composite/port_only_wrapper.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

class Component__TQB2_SecureCtrl;

extern const loom::PortOnlyRow kSecureCtrlPorts;

namespace MT {
using Component__TQB2_SecureCtrl =
    loom::PortOnlyClass<::ZRK_TQB2_Tessel_Z44_UVO_NMS::Component__TQB2_SecureCtrl, kSecureCtrlPorts>;
}  // namespace MT

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
