// The port-only classes of the processor subsystem's register blocks: rows
// of the shared wrapper with each type's published ports, arrays element by
// element. Nothing in the platform creates them.
#pragma once

#include "framework/composite/port_only_wrapper.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

class Component__TarnSS_CPUIdentity;
class Component__TarnSS_SystemInfo;
class Component__TarnSS_SystemControl;
class Component__TarnSS_MessageHandlingUnit;

extern const loom::PortOnlyRow kTarnSS_CPUIdentityPorts;
extern const loom::PortOnlyRow kTarnSS_SystemInfoPorts;
extern const loom::PortOnlyRow kTarnSS_SystemControlPorts;
extern const loom::PortOnlyRow kTarnSS_MessageHandlingUnitPorts;

namespace MT {

using Component__TarnSS_CPUIdentity =
    loom::PortOnlyClass<::ZRK_TQB2_Tessel_Z44_UVO_NMS::Component__TarnSS_CPUIdentity,
                        kTarnSS_CPUIdentityPorts>;
using Component__TarnSS_SystemInfo =
    loom::PortOnlyClass<::ZRK_TQB2_Tessel_Z44_UVO_NMS::Component__TarnSS_SystemInfo, kTarnSS_SystemInfoPorts>;
using Component__TarnSS_SystemControl =
    loom::PortOnlyClass<::ZRK_TQB2_Tessel_Z44_UVO_NMS::Component__TarnSS_SystemControl,
                        kTarnSS_SystemControlPorts>;
using Component__TarnSS_MessageHandlingUnit =
    loom::PortOnlyClass<::ZRK_TQB2_Tessel_Z44_UVO_NMS::Component__TarnSS_MessageHandlingUnit,
                        kTarnSS_MessageHandlingUnitPorts>;

}  // namespace MT
}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
