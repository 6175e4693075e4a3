// The port tables of the GPIO fixture's three types, for their port-only
// classes, each port bound to the component's port of the same name.
// Nothing in the platform creates them.
#pragma once

#include "framework/composite/port_only_wrapper.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

class Component__GPIO_Port_Transfer;
class Component__GPIO1_Connection_Test;
class Component__GPIO_Connection_Test;

extern const loom::PortOnlyRow kGpioPortTransferPorts;
extern const loom::PortOnlyRow kGpio1ConnectionTestPorts;
extern const loom::PortOnlyRow kGpioConnectionTestPorts;

namespace MT {
using Component__GPIO_Port_Transfer =
    loom::PortOnlyClass<::ZRK_TQB2_Tessel_Z44_UVO_NMS::Component__GPIO_Port_Transfer, kGpioPortTransferPorts>;
using Component__GPIO1_Connection_Test =
    loom::PortOnlyClass<::ZRK_TQB2_Tessel_Z44_UVO_NMS::Component__GPIO1_Connection_Test,
                        kGpio1ConnectionTestPorts>;
using Component__GPIO_Connection_Test =
    loom::PortOnlyClass<::ZRK_TQB2_Tessel_Z44_UVO_NMS::Component__GPIO_Connection_Test,
                        kGpioConnectionTestPorts>;
}  // namespace MT

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
