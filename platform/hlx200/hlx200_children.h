// The HLX-200's 64 children in child order (the order of creation, of every
// fan-out and of publication): instance, component type, filter and the
// values the HLX-200 passes for the keys its filter hides.
#pragma once

#include <cstddef>

#include "platform/types/typed_child.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {
namespace hlx200 {

inline constexpr size_t kChildCount = 64;
inline constexpr size_t kFilteredChildCount = 39;

extern const TypedChildRow kChildren[kChildCount];

// The order in which the HLX-200 makes its children's factories.
inline constexpr const char* kFactoryOrder[] = {
    "QWELL_DualTimer",
    "QWELL_Timer",
    "QWELL_Watchdog",
    "TQB2_SecureCtrl",
    "SignalRouter",
    "TarnSS_SystemInfo",
    "TarnSS_SystemControl",
    "PDCM",
    "TarnSS_AccessControlGate",
    "TarnSS_MemoryProtectionController",
    "LabellerIdauSecurity",
    "TarnSS_PeripheralProtectionController",
    "TarnSS_CPUIdentity",
    "TarnSS_MessageHandlingUnit",
    "ClockDivider",
    "OrGate",
    "RAMDevice",
    "WarningMemory",
    "PPUv0",
    "BusDecoder",
    "QFXBusRouter",
    "QFXBusExclusiveMonitor",
    "QFXBusExclusiveSquasher",
};

}  // namespace hlx200
}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
