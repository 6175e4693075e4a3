// The board's 43 parameter filters, one class per filtered child in child
// order, each over its family's table of records.
#pragma once

#include "framework/generated/parameter_filter.h"
#include "platform/board/board_filter_rows.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

// Binds each filtered child of the board to the record table that its filter works over. The class
// name spells out the child, its type and its parent, so
// ParameterFilter_stub0_of_RAMDevice_to_ZRK_TQB2_UVO belongs to child stub0, a RAMDevice inside
// ZRK_TQB2_UVO. Children of one type mostly share one table: the six stub memories use
// kStubMemoryEntries and the eight VSI bridges kVsiBridgeEntries, so an edit to such a table
// reaches all its children at once. The exception is tqb2_mpc_tarnss_ssram1, which takes
// kDerivedGatingMemoryProtectionEntries while the other three memory protection controllers take
// kMemoryProtectionEntries. A child that needs different records therefore needs a table of its
// own.
ZRK_PARAMETER_FILTER(ParameterFilter_clock50Hz_of_ClockDivider_to_ZRK_TQB2_UVO, board::kClockDividerEntries)
ZRK_PARAMETER_FILTER(ParameterFilter_clockdivider_of_ClockDivider_to_ZRK_TQB2_UVO,
                     board::kClockDividerEntries)
ZRK_PARAMETER_FILTER(ParameterFilter_tqb2_visualisation_of_TQB2_Visualisation_to_ZRK_TQB2_UVO,
                     board::kVisualisationEntries)
ZRK_PARAMETER_FILTER(ParameterFilter_VGA_interface_of_TQB2_VGA_to_ZRK_TQB2_UVO, board::kVgaEntries)
ZRK_PARAMETER_FILTER(ParameterFilter_stub0_of_RAMDevice_to_ZRK_TQB2_UVO, board::kStubMemoryEntries)
ZRK_PARAMETER_FILTER(ParameterFilter_stub1_of_RAMDevice_to_ZRK_TQB2_UVO, board::kStubMemoryEntries)
ZRK_PARAMETER_FILTER(ParameterFilter_stub_i2c1_of_RAMDevice_to_ZRK_TQB2_UVO, board::kStubMemoryEntries)
ZRK_PARAMETER_FILTER(ParameterFilter_stub_i2s_of_RAMDevice_to_ZRK_TQB2_UVO, board::kStubMemoryEntries)
ZRK_PARAMETER_FILTER(ParameterFilter_stub_spi0_of_RAMDevice_to_ZRK_TQB2_UVO, board::kStubMemoryEntries)
ZRK_PARAMETER_FILTER(ParameterFilter_stub_spi2_of_RAMDevice_to_ZRK_TQB2_UVO, board::kStubMemoryEntries)
ZRK_PARAMETER_FILTER(ParameterFilter_expansion_warning_memory_of_WarningMemory_to_ZRK_TQB2_UVO,
                     board::kWarningMemoryEntries)
ZRK_PARAMETER_FILTER(ParameterFilter_GPIO_connection_test_of_GPIO_Connection_Test_to_ZRK_TQB2_UVO,
                     board::kGpioTestEnableEntries)
ZRK_PARAMETER_FILTER(ParameterFilter_hlx200_of_HLX200_to_ZRK_TQB2_UVO, board::kHlx200Entries)
ZRK_PARAMETER_FILTER(ParameterFilter_tqb2_secure_control_register_block_of_TQB2_SecureCtrl_to_ZRK_TQB2_UVO,
                     board::kSecureCtrlEntries)
ZRK_PARAMETER_FILTER(
    ParameterFilter_tqb2_mpc_tarnss_ssram1_of_TarnSS_MemoryProtectionController_to_ZRK_TQB2_UVO,
    board::kDerivedGatingMemoryProtectionEntries)
ZRK_PARAMETER_FILTER(ParameterFilter_mpc_tarnss_ssram1_of_TarnSS_MemoryProtectionController_to_ZRK_TQB2_UVO,
                     board::kMemoryProtectionEntries)
ZRK_PARAMETER_FILTER(ParameterFilter_mpc_tarnss_ssram2_of_TarnSS_MemoryProtectionController_to_ZRK_TQB2_UVO,
                     board::kMemoryProtectionEntries)
ZRK_PARAMETER_FILTER(ParameterFilter_mpc_tarnss_ssram3_of_TarnSS_MemoryProtectionController_to_ZRK_TQB2_UVO,
                     board::kMemoryProtectionEntries)
ZRK_PARAMETER_FILTER(
    ParameterFilter_ahb_ppc_tarnss_expansion0_of_TarnSS_PeripheralProtectionController_to_ZRK_TQB2_UVO,
    board::kPeripheralProtectionEntries)
ZRK_PARAMETER_FILTER(
    ParameterFilter_ahb_ppc_tarnss_expansion1_of_TarnSS_PeripheralProtectionController_to_ZRK_TQB2_UVO,
    board::kPeripheralProtectionEntries)
ZRK_PARAMETER_FILTER(
    ParameterFilter_apb_ppc_tarnss_expansion0_of_TarnSS_PeripheralProtectionController_to_ZRK_TQB2_UVO,
    board::kPeripheralProtectionEntries)
ZRK_PARAMETER_FILTER(
    ParameterFilter_apb_ppc_tarnss_expansion1_of_TarnSS_PeripheralProtectionController_to_ZRK_TQB2_UVO,
    board::kPeripheralProtectionEntries)
ZRK_PARAMETER_FILTER(
    ParameterFilter_apb_ppc_tarnss_expansion2_of_TarnSS_PeripheralProtectionController_to_ZRK_TQB2_UVO,
    board::kPeripheralProtectionEntries)
ZRK_PARAMETER_FILTER(ParameterFilter_exclusive_monitor_psram_of_QFXBusExclusiveMonitor_to_ZRK_TQB2_UVO,
                     board::kExclusiveMonitorEntries)
ZRK_PARAMETER_FILTER(ParameterFilter_exclusive_monitor_psram_tarnss_of_QFXBusExclusiveMonitor_to_ZRK_TQB2_UVO,
                     board::kExclusiveMonitorEntries)
ZRK_PARAMETER_FILTER(ParameterFilter_exclusive_monitor_zbtsram1_of_QFXBusExclusiveMonitor_to_ZRK_TQB2_UVO,
                     board::kExclusiveMonitorEntries)
ZRK_PARAMETER_FILTER(ParameterFilter_exclusive_monitor_zbtsram2_of_QFXBusExclusiveMonitor_to_ZRK_TQB2_UVO,
                     board::kExclusiveMonitorEntries)
ZRK_PARAMETER_FILTER(
    ParameterFilter_tqb2_exclusive_monitor_zbtsram1_of_QFXBusExclusiveMonitor_to_ZRK_TQB2_UVO,
    board::kExclusiveMonitorEntries)
ZRK_PARAMETER_FILTER(
    ParameterFilter_tqb2_exclusive_monitor_zbtsram2_of_QFXBusExclusiveMonitor_to_ZRK_TQB2_UVO,
    board::kExclusiveMonitorEntries)
ZRK_PARAMETER_FILTER(ParameterFilter_dma0_securitymodifier_of_SecurityModifier_to_ZRK_TQB2_UVO,
                     board::kSecurityModifierEntries)
ZRK_PARAMETER_FILTER(ParameterFilter_dma1_securitymodifier_of_SecurityModifier_to_ZRK_TQB2_UVO,
                     board::kSecurityModifierEntries)
ZRK_PARAMETER_FILTER(ParameterFilter_dma2_securitymodifier_of_SecurityModifier_to_ZRK_TQB2_UVO,
                     board::kSecurityModifierEntries)
ZRK_PARAMETER_FILTER(ParameterFilter_dma3_securitymodifier_of_SecurityModifier_to_ZRK_TQB2_UVO,
                     board::kSecurityModifierEntries)
ZRK_PARAMETER_FILTER(ParameterFilter_kpx_vio_of_KPX_VIOBridge_to_ZRK_TQB2_UVO, board::kVioBridgeEntries)
ZRK_PARAMETER_FILTER(ParameterFilter_kpx_vsi0_of_KPX_VSIBridge_to_ZRK_TQB2_UVO, board::kVsiBridgeEntries)
ZRK_PARAMETER_FILTER(ParameterFilter_kpx_vsi1_of_KPX_VSIBridge_to_ZRK_TQB2_UVO, board::kVsiBridgeEntries)
ZRK_PARAMETER_FILTER(ParameterFilter_kpx_vsi2_of_KPX_VSIBridge_to_ZRK_TQB2_UVO, board::kVsiBridgeEntries)
ZRK_PARAMETER_FILTER(ParameterFilter_kpx_vsi3_of_KPX_VSIBridge_to_ZRK_TQB2_UVO, board::kVsiBridgeEntries)
ZRK_PARAMETER_FILTER(ParameterFilter_kpx_vsi4_of_KPX_VSIBridge_to_ZRK_TQB2_UVO, board::kVsiBridgeEntries)
ZRK_PARAMETER_FILTER(ParameterFilter_kpx_vsi5_of_KPX_VSIBridge_to_ZRK_TQB2_UVO, board::kVsiBridgeEntries)
ZRK_PARAMETER_FILTER(ParameterFilter_kpx_vsi6_of_KPX_VSIBridge_to_ZRK_TQB2_UVO, board::kVsiBridgeEntries)
ZRK_PARAMETER_FILTER(ParameterFilter_kpx_vsi7_of_KPX_VSIBridge_to_ZRK_TQB2_UVO, board::kVsiBridgeEntries)
ZRK_PARAMETER_FILTER(ParameterFilter_signal_router_of_SignalRouter_to_ZRK_TQB2_UVO,
                     board::kSignalRouterEntries)

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
