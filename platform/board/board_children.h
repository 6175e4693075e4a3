// The board's 114 children in child order (the order of creation, of every
// fan-out, of the control ports and of publication): instance, component
// type, filter and the values the board passes for the keys its filter
// hides.
#pragma once

#include <cstddef>
#include <iterator>

#include "platform/types/typed_child.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {
namespace board {

inline constexpr size_t kChildCount = 114;
inline constexpr size_t kFilteredChildCount = 43;

extern const TypedChildRow kChildren[kChildCount];

// The order in which the board makes its children's factories, and releases
// them once every child exists.
inline constexpr const char* kFactoryOrder[] = {
    "VIOBridge",
    "VSocketBridge",
    "VSIBridge",
    "HLX200",
    "QWELL_DualTimer",
    "QWELL_GPIO",
    "QWELL_Timer",
    "QWELL_Watchdog",
    "QWELL_SysCtrl",
    "TAVI_DualTimer",
    "TQB2_VGA",
    "QWELL_UART",
    "FPGA_SysCtrl",
    "TQB2_Visualisation",
    "TQB2_TouchScreen",
    "TQB2_Audio",
    "TQB2_SecureCtrl",
    "SecurityModifier",
    "SignalRouter",
    "TarnSS_MemoryProtectionController",
    "LabellerIdauSecurity",
    "TarnSS_PeripheralProtectionController",
    "GPIO_Connection_Test",
    "ClockDivider",
    "OrGate",
    "BD417_DMAC",
    "RAMDevice",
    "SMSC_91C111",
    "TelnetTerminal",
    "HostBridge",
    "WarningMemory",
    "BusDecoder",
    "QFXBusRouter",
    "QFXBusExclusiveMonitor",
    "QFXBusExclusiveSquasher",
    "TQB2_LCD",
    "BS223_SSP_TQB2",
    "uvo_dmac",
};
static_assert(std::size(kFactoryOrder) == 38);

}  // namespace board
}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
