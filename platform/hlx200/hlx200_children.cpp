/*
 * Describes each child of the subsystem as a constant table row and works out the parameter values
 * handed down to it. Small functions turn the parent's parameter texts into a child's text; the
 * lists after them pair a child's key with a constant, a parent key or one of those functions; the
 * rows of kChildren then tie a list to an instance name, a component type and a filter class. The
 * keys of a list have to agree with the records of the filter on the same row. Rows are
 * positional, so moving one changes the child order, and each type named here also stands in
 * kFactoryOrder.
 */
#include "platform/hlx200/hlx200_children.h"

#include <string>

#include "platform/hlx200/hlx200_filters.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {
namespace hlx200 {
namespace {

// The HLX-200's own parameters arrive as "1"/"0" and decimal texts.
uint64_t own(const loom::Params& parent, const char* name) {
    // A missing name makes at() throw std::out_of_range, and a text that does not start with a
    // number makes stoull throw std::invalid_argument, so neither turns silently into 0. The base
    // is ten: "25" gives 25, but "0x3" gives 0 because reading stops at the x, and "true" throws.
    return std::stoull(parent.at(name));
}

// The platform type the children see: 4 (a variant of 2) is given as 2.
std::string childPlatformType(const loom::Params& parent) {
    // Other types pass through unchanged, so "0" stays "0" and "4" becomes "2". Some children
    // accept nothing above 3 for this key, which an unmapped 4 would exceed.
    const uint64_t type = own(parent, "platform_type");
    return std::to_string(type == 4 ? 2 : type);
}

// The access control gates work only on the HLX-200 platform types, and only
// with gating on.
std::string gatesEnabled(const loom::Params& parent) {
    // This tests the parent's own type, before childPlatformType folds 4 into 2, so both numbers
    // have to be listed. Type 4 with DISABLE_GATING "0" gives "1"; type 2 with "1" gives "0"; type
    // 0 gives "0" without DISABLE_GATING being read at all.
    const uint64_t type = own(parent, "platform_type");
    return (type == 2 || type == 4) && own(parent, "DISABLE_GATING") == 0 ? "1" : "0";
}

// A processor held at boot has its core power unit start off.
std::string cpu0CoreOn(const loom::Params& parent) {
    // The sense is inverted: a wait value of "1" gives "0" for the power state, and "0" gives "1".
    // The same parent parameter is forwarded to tarnss_systemcontrol, so the power unit and the
    // system control follow one setting.
    return own(parent, "tarnss_systemcontrol.cpu0wait") != 0 ? "0" : "1";
}
// The two processors are separate functions because a derived value receives only the parent's
// parameters and cannot be told which processor is meant.
std::string cpu1CoreOn(const loom::Params& parent) {
    return own(parent, "tarnss_systemcontrol.cpu1wait") != 0 ? "0" : "1";
}

// The function itself is stored, not its result, since the parent's parameters are not known when
// these constants are built. Each list that holds this entry therefore gives its child the same
// mapped type.
constexpr loom::PassedValue kPlatformType = derivedValue("platform_type", childPlatformType);
// The first name is the child's key and the second the parent's; here they happen to be equal,
// while kSystemControl shows them differing.
constexpr loom::PassedValue kDisableGating = forwardedValue("DISABLE_GATING", "DISABLE_GATING");

constexpr loom::PassedValue kPlatformTypeOnly[] = {kPlatformType};
// Both clock dividers take the same single key and differ only in this number. Values are passed
// as decimal texts, so 25 MHz is written out as 25000000.
constexpr loom::PassedValue kMul25MHz[] = {constantValue("mul", "25000000")};
// The multiplier is exactly 32000, not the 32768 common for watch crystals; software timing based
// on this clock has to count with 32000.
constexpr loom::PassedValue kMul32kHz[] = {constantValue("mul", "32000")};
// Everything but platform_type reaches the child as the parent has it. The entries are matched to
// the filter's records by key, as the two tables list them in different orders.
constexpr loom::PassedValue kSecureCtrl[] = {
    forwardedValue("NSC_CFG_0", "NSC_CFG_0"),
    forwardedValue("NSC_CFG_1", "NSC_CFG_1"),
    kDisableGating,
    kPlatformType,
    forwardedValue("APBPPCEXP_DIS0", "APBPPCEXP_DIS0"),
    forwardedValue("APBPPCEXP_DIS1", "APBPPCEXP_DIS1"),
    forwardedValue("APBPPCEXP_DIS2", "APBPPCEXP_DIS2"),
    forwardedValue("APBPPCEXP_DIS3", "APBPPCEXP_DIS3"),
    forwardedValue("AHBPPCEXP_DIS0", "AHBPPCEXP_DIS0"),
    forwardedValue("AHBPPCEXP_DIS1", "AHBPPCEXP_DIS1"),
    forwardedValue("AHBPPCEXP_DIS2", "AHBPPCEXP_DIS2"),
    forwardedValue("AHBPPCEXP_DIS3", "AHBPPCEXP_DIS3"),
};
// The four memory protection controllers share this list, so a changed block setting applies to
// all four SRAM banks. Only the gating switch depends on the parent; the other three are fixed
// whatever the platform type.
constexpr loom::PassedValue kMemoryProtection[] = {
    constantValue("BLK_CFG", "3"),
    constantValue("BLK_MAX", "3"),
    constantValue("GATE_RESP", "0"),
    kDisableGating,
};
constexpr loom::PassedValue kPeripheralProtection[] = {kDisableGating};
// Zero selects the v0.8 based power units according to the key's record, which fits the PPUv0 type
// used for the power units below.
constexpr loom::PassedValue kPowerDependency[] = {constantValue("ppu_version", "0")};
// The gates have no DISABLE_GATING key of their own. The parent's switch and platform type are
// folded into this one value, the same for all six gates.
constexpr loom::PassedValue kAccessControlGate[] = {derivedValue("enabled", gatesEnabled)};
constexpr loom::PassedValue kSystemInfo[] = {kPlatformType, forwardedValue("has_crypto", "has_crypto")};
// The parent's names carry the child's instance name as a prefix, and the child's keys do not.
// cpu0CoreOn and cpu1CoreOn read the same two prefixed names, so a renamed parameter has to be
// changed in both places.
constexpr loom::PassedValue kSystemControl[] = {
    kPlatformType,
    forwardedValue("cpu0wait", "tarnss_systemcontrol.cpu0wait"),
    forwardedValue("cpu1wait", "tarnss_systemcontrol.cpu1wait"),
};
// Reads and writes are each both warned about and aborted, so a stray access shows up as a message
// and as a bus error. The abort flags must be passed explicitly, since their records default to
// false.
constexpr loom::PassedValue kWarningMemory[] = {
    constantValue("warning", "Attempted to access unmapped address."),
    constantValue("warn_on_reads", "1"),
    constantValue("warn_on_writes", "1"),
    constantValue("abort_on_reads", "1"),
    constantValue("abort_on_writes", "1"),
};
// Turns on a check that is off by default: an exclusive store fails when its width differs from
// that of the exclusive load before it.
constexpr loom::PassedValue kExclusiveMonitor[] = {constantValue("match_access_width", "1")};

// A power unit's values, in the column order of its table.
constexpr std::array<loom::PassedValue, 10> powerUnit(const char* channels, loom::PassedValue on,
                                                      const char* fullRet, const char* memRet,
                                                      const char* dynamicWarmReset) {
    // `on` is a complete entry rather than a text, because some units take a constant there and
    // the processor cores a function. It must carry the key default_power_state_on, which nothing
    // here checks. The remaining arguments are plain texts placed under fixed keys.
    return {constantValue("device_channels", channels),
            on,
            constantValue("func_ret", "0"),
            constantValue("mem_off", "0"),
            constantValue("full_ret", fullRet),
            constantValue("mem_ret", memRet),
            constantValue("dynamic_off", "1"),
            constantValue("dynamic_on", "1"),
            constantValue("logic_ret", "0"),
            constantValue("dynamic_warm_reset", dynamicWarmReset)};
}
// Processor 0's units also use the device-active signal.
constexpr std::array<loom::PassedValue, 11> usingActiveSignal(const std::array<loom::PassedValue, 10>& v) {
    // The ten entries are copied by index, so a column added to powerUnit has to be added here
    // too, along with both array sizes.
    return {
        v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], constantValue("use_active_signal", "1")};
}

// These two are full key and value pairs, so that they fit the same slot as the derived entries of
// the processor cores.
constexpr loom::PassedValue kOn = constantValue("default_power_state_on", "1");
constexpr loom::PassedValue kOff = constantValue("default_power_state_on", "0");

// One Q-Channel, on at start, with dynamic full retention ("2") and neither memory retention nor
// dynamic warm reset.
constexpr auto kSysPpu = powerUnit("1", kOn, "2", "0", "0");
// Channel count "0" means a P-Channel, not that the device has no channel. The start state comes
// from cpu0CoreOn: with cpu0wait "1" the unit starts off, with "0" it starts on. The core units
// are also the only ones with dynamic warm reset.
constexpr auto kCpu0CorePpu =
    usingActiveSignal(powerUnit("0", derivedValue("default_power_state_on", cpu0CoreOn), "2", "0", "1"));
// Apart from the active signal this equals kQuietPpu, which serves the debug unit of processor 1.
constexpr auto kCpu0DbgPpu = usingActiveSignal(powerUnit("1", kOff, "0", "0", "0"));
// Matches processor 0's core unit except for the start state, which follows cpu1wait, and the
// missing active signal. Its filter table has no use_active_signal record, so the key must not be
// added here alone.
constexpr auto kCpu1CorePpu =
    powerUnit("0", derivedValue("default_power_state_on", cpu1CoreOn), "2", "0", "1");
// Shared by cpu1dbg_ppu, crypto_ppu and vardel_ppu; a change meant for one of them needs a list of
// its own.
constexpr auto kQuietPpu = powerUnit("1", kOff, "0", "0", "0");
// Differs from kQuietPpu only in starting on.
constexpr auto kDbgPpu = powerUnit("1", kOn, "0", "0", "0");
// The RAM units use dynamic memory retention ("2") in place of full retention. Bank 0 starts on,
// while banks 1 to 3 share the next list and start off.
constexpr auto kRam0Ppu = powerUnit("1", kOn, "0", "2", "0");
constexpr auto kRamPpu = powerUnit("1", kOff, "0", "2", "0");

}  // namespace

// clang-format off
const TypedChildRow kChildren[kChildCount] = {
    unfilteredChild("timer0", "QWELL_Timer"),
    unfilteredChild("timer1", "QWELL_Timer"),
    unfilteredChild("qwell_dualtimer", "QWELL_DualTimer"),
    filteredChild<ParameterFilter_mhu0_of_TarnSS_MessageHandlingUnit_to_HLX200>("mhu0", "TarnSS_MessageHandlingUnit", kPlatformTypeOnly),
    filteredChild<ParameterFilter_mhu1_of_TarnSS_MessageHandlingUnit_to_HLX200>("mhu1", "TarnSS_MessageHandlingUnit", kPlatformTypeOnly),
    unfilteredChild("secure_watchdog", "QWELL_Watchdog"),
    unfilteredChild("nonsecure_watchdog", "QWELL_Watchdog"),
    filteredChild<ParameterFilter_clockdivider_of_ClockDivider_to_HLX200>("clockdivider", "ClockDivider", kMul25MHz),
    filteredChild<ParameterFilter_clock32kHz_of_ClockDivider_to_HLX200>("clock32kHz", "ClockDivider", kMul32kHz),
    filteredChild<ParameterFilter_secure_control_register_block_of_TQB2_SecureCtrl_to_HLX200>("secure_control_register_block", "TQB2_SecureCtrl", kSecureCtrl),
    filteredChild<ParameterFilter_mpc_tarnss_internal_sram0_of_TarnSS_MemoryProtectionController_to_HLX200>("mpc_tarnss_internal_sram0", "TarnSS_MemoryProtectionController", kMemoryProtection),
    filteredChild<ParameterFilter_mpc_tarnss_internal_sram1_of_TarnSS_MemoryProtectionController_to_HLX200>("mpc_tarnss_internal_sram1", "TarnSS_MemoryProtectionController", kMemoryProtection),
    filteredChild<ParameterFilter_mpc_tarnss_internal_sram2_of_TarnSS_MemoryProtectionController_to_HLX200>("mpc_tarnss_internal_sram2", "TarnSS_MemoryProtectionController", kMemoryProtection),
    filteredChild<ParameterFilter_mpc_tarnss_internal_sram3_of_TarnSS_MemoryProtectionController_to_HLX200>("mpc_tarnss_internal_sram3", "TarnSS_MemoryProtectionController", kMemoryProtection),
    filteredChild<ParameterFilter_apb_ppc_tarnss_subsystem0_of_TarnSS_PeripheralProtectionController_to_HLX200>("apb_ppc_tarnss_subsystem0", "TarnSS_PeripheralProtectionController", kPeripheralProtection),
    filteredChild<ParameterFilter_apb_ppc_tarnss_subsystem1_of_TarnSS_PeripheralProtectionController_to_HLX200>("apb_ppc_tarnss_subsystem1", "TarnSS_PeripheralProtectionController", kPeripheralProtection),
    unfilteredChild("s32k_timer", "QWELL_Timer"),
    unfilteredChild("s32k_watchdog", "QWELL_Watchdog"),
    filteredChild<ParameterFilter_pdcm_of_TarnSS_PowerDependencyControlMatrix_to_HLX200>("pdcm", "PDCM", kPowerDependency),
    filteredChild<ParameterFilter_acg_sram0_of_TarnSS_AccessControlGate_to_HLX200>("acg_sram0", "TarnSS_AccessControlGate", kAccessControlGate),
    filteredChild<ParameterFilter_acg_sram1_of_TarnSS_AccessControlGate_to_HLX200>("acg_sram1", "TarnSS_AccessControlGate", kAccessControlGate),
    filteredChild<ParameterFilter_acg_sram2_of_TarnSS_AccessControlGate_to_HLX200>("acg_sram2", "TarnSS_AccessControlGate", kAccessControlGate),
    filteredChild<ParameterFilter_acg_sram3_of_TarnSS_AccessControlGate_to_HLX200>("acg_sram3", "TarnSS_AccessControlGate", kAccessControlGate),
    filteredChild<ParameterFilter_acg_cpu0_of_TarnSS_AccessControlGate_to_HLX200>("acg_cpu0", "TarnSS_AccessControlGate", kAccessControlGate),
    filteredChild<ParameterFilter_acg_cpu1_of_TarnSS_AccessControlGate_to_HLX200>("acg_cpu1", "TarnSS_AccessControlGate", kAccessControlGate),
    filteredChild<ParameterFilter_sys_ppu_of_PPUv0_to_HLX200>("sys_ppu", "PPUv0", kSysPpu),
    filteredChild<ParameterFilter_cpu0core_ppu_of_PPUv0_to_HLX200>("cpu0core_ppu", "PPUv0", kCpu0CorePpu),
    filteredChild<ParameterFilter_cpu0dbg_ppu_of_PPUv0_to_HLX200>("cpu0dbg_ppu", "PPUv0", kCpu0DbgPpu),
    filteredChild<ParameterFilter_cpu1core_ppu_of_PPUv0_to_HLX200>("cpu1core_ppu", "PPUv0", kCpu1CorePpu),
    filteredChild<ParameterFilter_cpu1dbg_ppu_of_PPUv0_to_HLX200>("cpu1dbg_ppu", "PPUv0", kQuietPpu),
    filteredChild<ParameterFilter_crypto_ppu_of_PPUv0_to_HLX200>("crypto_ppu", "PPUv0", kQuietPpu),
    filteredChild<ParameterFilter_vardel_ppu_of_PPUv0_to_HLX200>("vardel_ppu", "PPUv0", kQuietPpu),
    filteredChild<ParameterFilter_dbg_ppu_of_PPUv0_to_HLX200>("dbg_ppu", "PPUv0", kDbgPpu),
    filteredChild<ParameterFilter_ram0_ppu_of_PPUv0_to_HLX200>("ram0_ppu", "PPUv0", kRam0Ppu),
    filteredChild<ParameterFilter_ram1_ppu_of_PPUv0_to_HLX200>("ram1_ppu", "PPUv0", kRamPpu),
    filteredChild<ParameterFilter_ram2_ppu_of_PPUv0_to_HLX200>("ram2_ppu", "PPUv0", kRamPpu),
    filteredChild<ParameterFilter_ram3_ppu_of_PPUv0_to_HLX200>("ram3_ppu", "PPUv0", kRamPpu),
    filteredChild<ParameterFilter_tarnss_systeminfo_of_TarnSS_SystemInfo_to_HLX200>("tarnss_systeminfo", "TarnSS_SystemInfo", kSystemInfo),
    filteredChild<ParameterFilter_tarnss_systemcontrol_of_TarnSS_SystemControl_to_HLX200>("tarnss_systemcontrol", "TarnSS_SystemControl", kSystemControl),
    filteredChild<ParameterFilter_tarnss_cpuidentity_of_TarnSS_CPUIdentity_to_HLX200>("tarnss_cpuidentity", "TarnSS_CPUIdentity", kPlatformTypeOnly),
    unfilteredChild("idau_labeller", "LabellerIdauSecurity"),
    unfilteredChild("tarnss_internal_sram0", "RAMDevice"),
    unfilteredChild("tarnss_internal_sram1", "RAMDevice"),
    unfilteredChild("tarnss_internal_sram2", "RAMDevice"),
    unfilteredChild("tarnss_internal_sram3", "RAMDevice"),
    unfilteredChild("mem_switch_internal_sram", "QFXBusRouter"),
    unfilteredChild("tarnss_internal_sram_decoder", "BusDecoder"),
    unfilteredChild("mem_switch_internal_sram_mpc", "QFXBusRouter"),
    unfilteredChild("internal_sram_mpc_busdecoder", "BusDecoder"),
    unfilteredChild("exclusive_monitor_decoder", "BusDecoder"),
    unfilteredChild("tarnss_peripherals_subsystem", "BusDecoder"),
    unfilteredChild("mem_switch_ppu", "QFXBusRouter"),
    unfilteredChild("ppu_busdecoder", "BusDecoder"),
    unfilteredChild("qfxbusdecoder", "BusDecoder"),
    unfilteredChild("mem_switch_internal_gorsel_tcm", "QFXBusRouter"),
    unfilteredChild("internal_gorsel_tcm", "RAMDevice"),
    filteredChild<ParameterFilter_bus_error_warning_memory_of_WarningMemory_to_HLX200>("bus_error_warning_memory", "WarningMemory", kWarningMemory),
    unfilteredChild("exclusive_squasher", "QFXBusExclusiveSquasher"),
    filteredChild<ParameterFilter_exclusive_monitor_tarnss_internal_sram0_of_QFXBusExclusiveMonitor_to_HLX200>("exclusive_monitor_tarnss_internal_sram0", "QFXBusExclusiveMonitor", kExclusiveMonitor),
    filteredChild<ParameterFilter_exclusive_monitor_tarnss_internal_sram1_of_QFXBusExclusiveMonitor_to_HLX200>("exclusive_monitor_tarnss_internal_sram1", "QFXBusExclusiveMonitor", kExclusiveMonitor),
    filteredChild<ParameterFilter_exclusive_monitor_tarnss_internal_sram2_of_QFXBusExclusiveMonitor_to_HLX200>("exclusive_monitor_tarnss_internal_sram2", "QFXBusExclusiveMonitor", kExclusiveMonitor),
    filteredChild<ParameterFilter_exclusive_monitor_tarnss_internal_sram3_of_QFXBusExclusiveMonitor_to_HLX200>("exclusive_monitor_tarnss_internal_sram3", "QFXBusExclusiveMonitor", kExclusiveMonitor),
    unfilteredChild("nmi_or_gate", "OrGate"),
    filteredChild<ParameterFilter_signal_router_of_SignalRouter_to_HLX200>("signal_router", "SignalRouter", kPlatformTypeOnly),
};
// clang-format on

}  // namespace hlx200
}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
