// The HLX-200's 39 parameter filters, one class per filtered child in child
// order, each over its family's table of records.
#pragma once

#include "framework/generated/parameter_filter.h"
#include "platform/hlx200/hlx200_filter_rows.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

// Each class is the template argument of the filteredChild row with the same instance name in
// kChildren, so renaming or adding one means changing that row too. Classes of one family differ
// only in name: mhu0 and mhu1 share a table with the single key platform_type. The power units are
// the exception, as cpu0core_ppu and cpu0dbg_ppu use the table of eleven keys and the other ten
// units the table of ten. A class put over the wrong one of these would no longer match the values
// its row passes. The pdcm class spells out a longer type name than the "PDCM" its row uses.
ZRK_PARAMETER_FILTER(ParameterFilter_mhu0_of_TarnSS_MessageHandlingUnit_to_HLX200,
                     hlx200::kMessageHandlingUnitEntries)
ZRK_PARAMETER_FILTER(ParameterFilter_mhu1_of_TarnSS_MessageHandlingUnit_to_HLX200,
                     hlx200::kMessageHandlingUnitEntries)
ZRK_PARAMETER_FILTER(ParameterFilter_clockdivider_of_ClockDivider_to_HLX200, hlx200::kClockDividerEntries)
ZRK_PARAMETER_FILTER(ParameterFilter_clock32kHz_of_ClockDivider_to_HLX200, hlx200::kClockDividerEntries)
ZRK_PARAMETER_FILTER(ParameterFilter_secure_control_register_block_of_TQB2_SecureCtrl_to_HLX200,
                     hlx200::kSecureCtrlEntries)
ZRK_PARAMETER_FILTER(ParameterFilter_mpc_tarnss_internal_sram0_of_TarnSS_MemoryProtectionController_to_HLX200,
                     hlx200::kMemoryProtectionEntries)
ZRK_PARAMETER_FILTER(ParameterFilter_mpc_tarnss_internal_sram1_of_TarnSS_MemoryProtectionController_to_HLX200,
                     hlx200::kMemoryProtectionEntries)
ZRK_PARAMETER_FILTER(ParameterFilter_mpc_tarnss_internal_sram2_of_TarnSS_MemoryProtectionController_to_HLX200,
                     hlx200::kMemoryProtectionEntries)
ZRK_PARAMETER_FILTER(ParameterFilter_mpc_tarnss_internal_sram3_of_TarnSS_MemoryProtectionController_to_HLX200,
                     hlx200::kMemoryProtectionEntries)
ZRK_PARAMETER_FILTER(
    ParameterFilter_apb_ppc_tarnss_subsystem0_of_TarnSS_PeripheralProtectionController_to_HLX200,
    hlx200::kPeripheralProtectionEntries)
ZRK_PARAMETER_FILTER(
    ParameterFilter_apb_ppc_tarnss_subsystem1_of_TarnSS_PeripheralProtectionController_to_HLX200,
    hlx200::kPeripheralProtectionEntries)
ZRK_PARAMETER_FILTER(ParameterFilter_pdcm_of_TarnSS_PowerDependencyControlMatrix_to_HLX200,
                     hlx200::kPowerDependencyEntries)
ZRK_PARAMETER_FILTER(ParameterFilter_acg_sram0_of_TarnSS_AccessControlGate_to_HLX200,
                     hlx200::kAccessControlGateEntries)
ZRK_PARAMETER_FILTER(ParameterFilter_acg_sram1_of_TarnSS_AccessControlGate_to_HLX200,
                     hlx200::kAccessControlGateEntries)
ZRK_PARAMETER_FILTER(ParameterFilter_acg_sram2_of_TarnSS_AccessControlGate_to_HLX200,
                     hlx200::kAccessControlGateEntries)
ZRK_PARAMETER_FILTER(ParameterFilter_acg_sram3_of_TarnSS_AccessControlGate_to_HLX200,
                     hlx200::kAccessControlGateEntries)
ZRK_PARAMETER_FILTER(ParameterFilter_acg_cpu0_of_TarnSS_AccessControlGate_to_HLX200,
                     hlx200::kAccessControlGateEntries)
ZRK_PARAMETER_FILTER(ParameterFilter_acg_cpu1_of_TarnSS_AccessControlGate_to_HLX200,
                     hlx200::kAccessControlGateEntries)
ZRK_PARAMETER_FILTER(ParameterFilter_sys_ppu_of_PPUv0_to_HLX200, hlx200::kPowerUnitEntries)
ZRK_PARAMETER_FILTER(ParameterFilter_cpu0core_ppu_of_PPUv0_to_HLX200, hlx200::kProcessor0PowerUnitEntries)
ZRK_PARAMETER_FILTER(ParameterFilter_cpu0dbg_ppu_of_PPUv0_to_HLX200, hlx200::kProcessor0PowerUnitEntries)
ZRK_PARAMETER_FILTER(ParameterFilter_cpu1core_ppu_of_PPUv0_to_HLX200, hlx200::kPowerUnitEntries)
ZRK_PARAMETER_FILTER(ParameterFilter_cpu1dbg_ppu_of_PPUv0_to_HLX200, hlx200::kPowerUnitEntries)
ZRK_PARAMETER_FILTER(ParameterFilter_crypto_ppu_of_PPUv0_to_HLX200, hlx200::kPowerUnitEntries)
ZRK_PARAMETER_FILTER(ParameterFilter_vardel_ppu_of_PPUv0_to_HLX200, hlx200::kPowerUnitEntries)
ZRK_PARAMETER_FILTER(ParameterFilter_dbg_ppu_of_PPUv0_to_HLX200, hlx200::kPowerUnitEntries)
ZRK_PARAMETER_FILTER(ParameterFilter_ram0_ppu_of_PPUv0_to_HLX200, hlx200::kPowerUnitEntries)
ZRK_PARAMETER_FILTER(ParameterFilter_ram1_ppu_of_PPUv0_to_HLX200, hlx200::kPowerUnitEntries)
ZRK_PARAMETER_FILTER(ParameterFilter_ram2_ppu_of_PPUv0_to_HLX200, hlx200::kPowerUnitEntries)
ZRK_PARAMETER_FILTER(ParameterFilter_ram3_ppu_of_PPUv0_to_HLX200, hlx200::kPowerUnitEntries)
ZRK_PARAMETER_FILTER(ParameterFilter_tarnss_systeminfo_of_TarnSS_SystemInfo_to_HLX200,
                     hlx200::kSystemInfoEntries)
ZRK_PARAMETER_FILTER(ParameterFilter_tarnss_systemcontrol_of_TarnSS_SystemControl_to_HLX200,
                     hlx200::kSystemControlEntries)
ZRK_PARAMETER_FILTER(ParameterFilter_tarnss_cpuidentity_of_TarnSS_CPUIdentity_to_HLX200,
                     hlx200::kCpuIdentityEntries)
ZRK_PARAMETER_FILTER(ParameterFilter_bus_error_warning_memory_of_WarningMemory_to_HLX200,
                     hlx200::kWarningMemoryEntries)
ZRK_PARAMETER_FILTER(
    ParameterFilter_exclusive_monitor_tarnss_internal_sram0_of_QFXBusExclusiveMonitor_to_HLX200,
    hlx200::kExclusiveMonitorEntries)
ZRK_PARAMETER_FILTER(
    ParameterFilter_exclusive_monitor_tarnss_internal_sram1_of_QFXBusExclusiveMonitor_to_HLX200,
    hlx200::kExclusiveMonitorEntries)
ZRK_PARAMETER_FILTER(
    ParameterFilter_exclusive_monitor_tarnss_internal_sram2_of_QFXBusExclusiveMonitor_to_HLX200,
    hlx200::kExclusiveMonitorEntries)
ZRK_PARAMETER_FILTER(
    ParameterFilter_exclusive_monitor_tarnss_internal_sram3_of_QFXBusExclusiveMonitor_to_HLX200,
    hlx200::kExclusiveMonitorEntries)
ZRK_PARAMETER_FILTER(ParameterFilter_signal_router_of_SignalRouter_to_HLX200, hlx200::kSignalRouterEntries)

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
