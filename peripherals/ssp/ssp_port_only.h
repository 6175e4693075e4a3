// The port-only class of the synchronous serial port: its thirteen external
// ports, each bound to the component's port of the same name. Nothing in the
// platform creates it.
#pragma once

#include "framework/composite/port_only_wrapper.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

class Component__BS223_SSP_TQB2;

extern const loom::PortOnlyRow kBS223_SSP_TQB2Ports;

namespace MT {
using Component__BS223_SSP_TQB2 =
    loom::PortOnlyClass<::ZRK_TQB2_Tessel_Z44_UVO_NMS::Component__BS223_SSP_TQB2, kBS223_SSP_TQB2Ports>;
}  // namespace MT

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
