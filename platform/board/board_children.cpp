/*
 * Supplies the table of the board's children, pairing an instance and its component type with,
 * where the board fixes some of the child's parameters, a filter and the values for the filter's
 * keys. A value is a constant, a board parameter forwarded under the child's key, or the result of
 * a small function over the board's parameters. Those functions need the parameters only when
 * called, so the value arrays can be compile-time constants. They parse text, compute with
 * integers and return text again. Children that must agree share one array or one value.
 */
#include "platform/board/board_children.h"

#include <array>
#include <string>
#include <string_view>

#include "platform/board/board_filters.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {
namespace board {
namespace {

// The board's own parameters arrive as "1"/"0" and decimal texts.
uint64_t own(const loom::Params& parent, const char* name) {
    // stoull reads base 10 and stops at the first character that is not a digit: "65535" gives
    // 65535, but "0x10" would give 0 without an error. Text with no leading number, such as
    // "true", throws std::invalid_argument, so the functions below depend on flags and masks
    // arriving in numeric form.
    return std::stoull(parent.at(name));
}

// The controller of the board's own SSRAM1 never gates on the original board.
std::string ssram1GatingDisabled(const loom::Params& parent) {
    // The whole || test is the condition, since ?: binds more loosely. With DISABLE_GATING 0 the
    // result is "1" for platform_type 0 and "0" for platform_type 1. With DISABLE_GATING 1 it is
    // "1" for both, and platform_type is not even read. The board's flag can therefore switch
    // gating off on the other platforms, but cannot switch it on for platform_type 0.
    return own(parent, "DISABLE_GATING") != 0 || own(parent, "platform_type") == 0 ? "1" : "0";
}

// A bit set in a disable mask clears the same port's enable bit.
template <size_t MaskRow>
std::string portEnable(const loom::Params& parent) {
    // The exclusive or flips the low 16 bits, one for each port. A mask of 5 (ports 0 and 2
    // disabled) gives 0xFFFA, passed as "65530"; a mask of 0 gives "65535", all ports enabled.
    // Bits above 15 are not flipped or removed, so the result stays within the 0 to 0xFFFF range
    // of PORTx_ENABLE only while the mask itself does.
    return std::to_string(own(parent, kFactoryParameters[MaskRow].name) ^ 0xFFFF);
}

// DMA transactions from the secure side become non-secure on the original
// board and are blocked on the others.
std::string secureToNonSecure(const loom::Params& parent) {
    // The codes are those of the filter's behaviour_s_to_ns entry: 0 blocks, 1 transmits, 2
    // converts to NS. The value replaces the entry's default of 1 in both cases, so no
    // platform_type leaves these transactions on plain transmit.
    return own(parent, "platform_type") == 0 ? "2" : "0";
}

// These three values go into several of the arrays below, so the children that take them follow
// the same board parameter. The first name is the child's key and the second the board's
// parameter.
constexpr loom::PassedValue kDisableGating = forwardedValue("DISABLE_GATING", "DISABLE_GATING");
constexpr loom::PassedValue kPlatformType = forwardedValue("platform_type", "platform_type");
// The two names differ here: the child knows the path as vsi_path, the board as v_path. Exchanging
// them would ask for a board parameter under the child's name.
constexpr loom::PassedValue kVsiPath = forwardedValue("vsi_path", "v_path");

// The two clock dividers are of one type and differ in this value alone: clock50Hz takes 50 and
// clockdivider takes 25000000.
constexpr loom::PassedValue kMul50Hz[] = {constantValue("mul", "50")};
constexpr loom::PassedValue kMul25MHz[] = {constantValue("mul", "25000000")};
constexpr loom::PassedValue kCpuName[] = {forwardedValue("cpu_name", "cpu_name")};
// Variant comes before Revision here but after it in kVgaEntries. The pairing rests on the key
// that each value carries, not on its position.
constexpr loom::PassedValue kSccId[] = {
    forwardedValue("SCC_ID.AN", "SCC_ID.AN"),
    forwardedValue("SCC_ID.Variant", "SCC_ID.Variant"),
    forwardedValue("SCC_ID.Revision", "SCC_ID.Revision"),
};
// Both halves of the alternating pattern are zero, so the stub memories start out reading as 0.
// Setting only one would leave every other word at zero and the rest at the filter's default,
// 0xdfdfdfcf or 0xcfdfdfdf.
constexpr loom::PassedValue kZeroFill[] = {constantValue("fill1", "0"), constantValue("fill2", "0")};
// The text replaces the filter's default, "Invalid access". The two flags equal their defaults,
// yet they are passed because the filter marks them as set by the parent.
constexpr loom::PassedValue kWarningMemory[] = {
    constantValue("warning",
                  "Attempted to access unmapped peripheral address, Read As Zero and Write Ignored."),
    constantValue("warn_on_reads", "1"),
    constantValue("warn_on_writes", "1"),
};
constexpr loom::PassedValue kGpioTestEnable[] = {forwardedValue("GPIO_test_enable", "GPIO_test_enable")};
// Everything here is forwarded unchanged. The DIS masks keep their disable sense, unlike the
// inverted PORTx_ENABLE values that the board's own protection controllers get from the same
// parameters. APBPPCEXP_DIS3, AHBPPCEXP_DIS2 and AHBPPCEXP_DIS3 have no such controller in the
// table and are used only here.
constexpr loom::PassedValue kHlx200[] = {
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
    forwardedValue("tarnss_systemcontrol.cpu0wait", "tarnss_systemcontrol.cpu0wait"),
    forwardedValue("tarnss_systemcontrol.cpu1wait", "tarnss_systemcontrol.cpu1wait"),
};
// The same four parameters also go to hlx200. Both children must see the same settings, so a
// change to how one of them is passed here belongs in kHlx200 too.
constexpr loom::PassedValue kSecureCtrl[] = {
    forwardedValue("NSC_CFG_0", "NSC_CFG_0"),
    forwardedValue("NSC_CFG_1", "NSC_CFG_1"),
    kDisableGating,
    kPlatformType,
};

// A memory protection controller's values: block size 3, the highest block
// index, wait on a locked access, then the gating flag.
constexpr std::array<loom::PassedValue, 4> memoryProtection(const char* blockMax, loom::PassedValue gating) {
    // The gating value is an argument because one controller derives it while the others forward
    // it. The text behind blockMax is not copied by a const char*, so callers pass string
    // literals, which last as long as the program.
    return {constantValue("BLK_CFG", "3"), constantValue("BLK_MAX", blockMax),
            constantValue("GATE_RESP", "0"), gating};
}
// Used by tqb2_mpc_tarnss_ssram1 alone. Its DISABLE_GATING is computed, so its filter needs the
// entry marked as set by parent (kDerivedGatingMemoryProtectionEntries) and not the forwarded one
// that the other three controllers use.
constexpr auto kTqb2Ssram1Protection =
    memoryProtection("1023", derivedValue("DISABLE_GATING", ssram1GatingDisabled));
// A highest index of 1023 means 1024 blocks, as for the controller above, but here the board's
// DISABLE_GATING applies on every platform.
constexpr auto kSsram1Protection = memoryProtection("1023", kDisableGating);
// Indices 0 to 255 make 256 blocks, a quarter of the number above. The controllers of ssram2 and
// ssram3 share this array, so changing it changes both.
constexpr auto kSsram23Protection = memoryProtection("255", kDisableGating);

// A deriving function receives only the board's parameters and cannot be told which mask to read.
// The row is therefore a template argument, and each mask gets its own portEnable function and its
// own array.
template <size_t MaskRow>
constexpr loom::PassedValue kExpansion[] = {kDisableGating,
                                            derivedValue("PORTx_ENABLE", portEnable<MaskRow>)};
// parameterRow turns the name into a row number at compile time, as a template argument requires,
// so reordering the board's parameters does not disturb these lines. The names are references to
// the template's arrays, not copies.
constexpr const auto& kApbExpansion0 = kExpansion<parameterRow("APBPPCEXP_DIS0")>;
constexpr const auto& kApbExpansion1 = kExpansion<parameterRow("APBPPCEXP_DIS1")>;
constexpr const auto& kApbExpansion2 = kExpansion<parameterRow("APBPPCEXP_DIS2")>;
// The AHB masks go through the same inversion as the APB ones; only the parameter row differs.
constexpr const auto& kAhbExpansion0 = kExpansion<parameterRow("AHBPPCEXP_DIS0")>;
constexpr const auto& kAhbExpansion1 = kExpansion<parameterRow("AHBPPCEXP_DIS1")>;

// All six exclusive monitors in the table take this array, so they compare access widths alike.
constexpr loom::PassedValue kMatchAccessWidth[] = {constantValue("match_access_width", "1")};
// behaviour_ns_to_s is an override: the filter's default where none is given.
constexpr loom::PassedValue kSecurityModifier[] = {derivedValue("behaviour_s_to_ns", secureToNonSecure)};
// The board's v_path feeds this bridge as vio_path and the eight VSI bridges as vsi_path, so one
// board parameter sets the path for all nine.
constexpr loom::PassedValue kVioPath[] = {forwardedValue("vio_path", "v_path")};
// The index is the only thing that tells the eight VSI bridges apart, so kpx_vsi0 must take kVsi0,
// and so on up to 7. The arrays have the same type, so a mixed-up pair would still compile and
// give two bridges one index.
constexpr loom::PassedValue kVsi0[] = {constantValue("vsi_idx", "0"), kVsiPath};
constexpr loom::PassedValue kVsi1[] = {constantValue("vsi_idx", "1"), kVsiPath};
constexpr loom::PassedValue kVsi2[] = {constantValue("vsi_idx", "2"), kVsiPath};
constexpr loom::PassedValue kVsi3[] = {constantValue("vsi_idx", "3"), kVsiPath};
constexpr loom::PassedValue kVsi4[] = {constantValue("vsi_idx", "4"), kVsiPath};
constexpr loom::PassedValue kVsi5[] = {constantValue("vsi_idx", "5"), kVsiPath};
constexpr loom::PassedValue kVsi6[] = {constantValue("vsi_idx", "6"), kVsiPath};
constexpr loom::PassedValue kVsi7[] = {constantValue("vsi_idx", "7"), kVsiPath};
// The signal router gets the platform number itself, while the deriving functions above only
// distinguish 0 from the rest.
constexpr loom::PassedValue kPlatformTypeOnly[] = {kPlatformType};

}  // namespace

// clang-format off
const TypedChildRow kChildren[kChildCount] = {
    unfilteredChild("tqb2_uvo_dmac", "uvo_dmac"),
    unfilteredChild("tqb2_audio", "TQB2_Audio"),
    unfilteredChild("touchscreen_interface", "TQB2_TouchScreen"),
    filteredChild<ParameterFilter_clock50Hz_of_ClockDivider_to_ZRK_TQB2_UVO>("clock50Hz", "ClockDivider", kMul50Hz),
    filteredChild<ParameterFilter_clockdivider_of_ClockDivider_to_ZRK_TQB2_UVO>("clockdivider", "ClockDivider", kMul25MHz),
    unfilteredChild("bs223_ssp_tqb2", "BS223_SSP_TQB2"),
    unfilteredChild("UART2", "QWELL_UART"),
    unfilteredChild("UART1", "QWELL_UART"),
    filteredChild<ParameterFilter_tqb2_visualisation_of_TQB2_Visualisation_to_ZRK_TQB2_UVO>("tqb2_visualisation", "TQB2_Visualisation", kCpuName),
    unfilteredChild("tqb2_lcd", "TQB2_LCD"),
    unfilteredChild("fpga_sysctrl", "FPGA_SysCtrl"),
    unfilteredChild("telnetterminal0", "TelnetTerminal"),
    unfilteredChild("telnetterminal1", "TelnetTerminal"),
    unfilteredChild("telnetterminal2", "TelnetTerminal"),
    unfilteredChild("PSRAM_Z16", "RAMDevice"),
    unfilteredChild("UART0", "QWELL_UART"),
    unfilteredChild("tqb2_timer1", "QWELL_Timer"),
    filteredChild<ParameterFilter_VGA_interface_of_TQB2_VGA_to_ZRK_TQB2_UVO>("VGA_interface", "TQB2_VGA", kSccId),
    unfilteredChild("qwell_sysctrl", "QWELL_SysCtrl"),
    unfilteredChild("GPIO1", "QWELL_GPIO"),
    unfilteredChild("qwell_watchdog", "QWELL_Watchdog"),
    unfilteredChild("tqb2_timer0", "QWELL_Timer"),
    unfilteredChild("GPIO0", "QWELL_GPIO"),
    unfilteredChild("tqb2_qwell_dualtimer", "QWELL_DualTimer"),
    unfilteredChild("tavi_dualtimer", "TAVI_DualTimer"),
    unfilteredChild("switch_tavi_dualtimer", "QFXBusRouter"),
    unfilteredChild("PSRAM", "RAMDevice"),
    unfilteredChild("ssram2", "RAMDevice"),
    unfilteredChild("ssram1", "RAMDevice"),
    filteredChild<ParameterFilter_stub0_of_RAMDevice_to_ZRK_TQB2_UVO>("stub0", "RAMDevice", kZeroFill),
    filteredChild<ParameterFilter_stub1_of_RAMDevice_to_ZRK_TQB2_UVO>("stub1", "RAMDevice", kZeroFill),
    filteredChild<ParameterFilter_stub_i2c1_of_RAMDevice_to_ZRK_TQB2_UVO>("stub_i2c1", "RAMDevice", kZeroFill),
    filteredChild<ParameterFilter_stub_i2s_of_RAMDevice_to_ZRK_TQB2_UVO>("stub_i2s", "RAMDevice", kZeroFill),
    filteredChild<ParameterFilter_stub_spi0_of_RAMDevice_to_ZRK_TQB2_UVO>("stub_spi0", "RAMDevice", kZeroFill),
    filteredChild<ParameterFilter_stub_spi2_of_RAMDevice_to_ZRK_TQB2_UVO>("stub_spi2", "RAMDevice", kZeroFill),
    unfilteredChild("qfxbusdecoder", "BusDecoder"),
    unfilteredChild("uart_overflows_or_gate", "OrGate"),
    filteredChild<ParameterFilter_expansion_warning_memory_of_WarningMemory_to_ZRK_TQB2_UVO>("expansion_warning_memory", "WarningMemory", kWarningMemory),
    unfilteredChild("smsc_91c111", "SMSC_91C111"),
    unfilteredChild("hostbridge", "HostBridge"),
    unfilteredChild("tqb2_peripherals", "BusDecoder"),
    unfilteredChild("tarnss_peripherals_expansion1", "BusDecoder"),
    unfilteredChild("GPIO2", "QWELL_GPIO"),
    unfilteredChild("GPIO3", "QWELL_GPIO"),
    unfilteredChild("gpio_0_or_2", "OrGate"),
    unfilteredChild("gpio_1_or_3", "OrGate"),
    filteredChild<ParameterFilter_GPIO_connection_test_of_GPIO_Connection_Test_to_ZRK_TQB2_UVO>("GPIO_connection_test", "GPIO_Connection_Test", kGpioTestEnable),
    filteredChild<ParameterFilter_hlx200_of_HLX200_to_ZRK_TQB2_UVO>("hlx200", "HLX200", kHlx200),
    filteredChild<ParameterFilter_tqb2_secure_control_register_block_of_TQB2_SecureCtrl_to_ZRK_TQB2_UVO>("tqb2_secure_control_register_block", "TQB2_SecureCtrl", kSecureCtrl),
    filteredChild<ParameterFilter_tqb2_mpc_tarnss_ssram1_of_TarnSS_MemoryProtectionController_to_ZRK_TQB2_UVO>("tqb2_mpc_tarnss_ssram1", "TarnSS_MemoryProtectionController", kTqb2Ssram1Protection),
    filteredChild<ParameterFilter_mpc_tarnss_ssram1_of_TarnSS_MemoryProtectionController_to_ZRK_TQB2_UVO>("mpc_tarnss_ssram1", "TarnSS_MemoryProtectionController", kSsram1Protection),
    filteredChild<ParameterFilter_mpc_tarnss_ssram2_of_TarnSS_MemoryProtectionController_to_ZRK_TQB2_UVO>("mpc_tarnss_ssram2", "TarnSS_MemoryProtectionController", kSsram23Protection),
    filteredChild<ParameterFilter_mpc_tarnss_ssram3_of_TarnSS_MemoryProtectionController_to_ZRK_TQB2_UVO>("mpc_tarnss_ssram3", "TarnSS_MemoryProtectionController", kSsram23Protection),
    filteredChild<ParameterFilter_ahb_ppc_tarnss_expansion0_of_TarnSS_PeripheralProtectionController_to_ZRK_TQB2_UVO>("ahb_ppc_tarnss_expansion0", "TarnSS_PeripheralProtectionController", kAhbExpansion0),
    filteredChild<ParameterFilter_ahb_ppc_tarnss_expansion1_of_TarnSS_PeripheralProtectionController_to_ZRK_TQB2_UVO>("ahb_ppc_tarnss_expansion1", "TarnSS_PeripheralProtectionController", kAhbExpansion1),
    filteredChild<ParameterFilter_apb_ppc_tarnss_expansion0_of_TarnSS_PeripheralProtectionController_to_ZRK_TQB2_UVO>("apb_ppc_tarnss_expansion0", "TarnSS_PeripheralProtectionController", kApbExpansion0),
    filteredChild<ParameterFilter_apb_ppc_tarnss_expansion1_of_TarnSS_PeripheralProtectionController_to_ZRK_TQB2_UVO>("apb_ppc_tarnss_expansion1", "TarnSS_PeripheralProtectionController", kApbExpansion1),
    filteredChild<ParameterFilter_apb_ppc_tarnss_expansion2_of_TarnSS_PeripheralProtectionController_to_ZRK_TQB2_UVO>("apb_ppc_tarnss_expansion2", "TarnSS_PeripheralProtectionController", kApbExpansion2),
    unfilteredChild("exclusive_monitor_decoder", "BusDecoder"),
    unfilteredChild("exclusive_monitor_switch_extra_psram_tqb2", "QFXBusRouter"),
    unfilteredChild("exclusive_monitor_switch_extra_psram_tarnss", "QFXBusRouter"),
    unfilteredChild("exclusive_monitor_decoder_tqb2", "BusDecoder"),
    unfilteredChild("tarnss_customer_ext_decoder", "BusDecoder"),
    unfilteredChild("tarnss_customer_vsi_decoder", "BusDecoder"),
    unfilteredChild("exclusive_monitor_decoder_tarnss", "BusDecoder"),
    unfilteredChild("exclusive_monitor_decode_extra_psram_tqb2", "BusDecoder"),
    unfilteredChild("exclusive_monitor_decode_extra_psram_tarnss", "BusDecoder"),
    unfilteredChild("exclusive_squasher", "QFXBusExclusiveSquasher"),
    filteredChild<ParameterFilter_exclusive_monitor_psram_of_QFXBusExclusiveMonitor_to_ZRK_TQB2_UVO>("exclusive_monitor_psram", "QFXBusExclusiveMonitor", kMatchAccessWidth),
    filteredChild<ParameterFilter_exclusive_monitor_psram_tarnss_of_QFXBusExclusiveMonitor_to_ZRK_TQB2_UVO>("exclusive_monitor_psram_tarnss", "QFXBusExclusiveMonitor", kMatchAccessWidth),
    filteredChild<ParameterFilter_exclusive_monitor_zbtsram1_of_QFXBusExclusiveMonitor_to_ZRK_TQB2_UVO>("exclusive_monitor_zbtsram1", "QFXBusExclusiveMonitor", kMatchAccessWidth),
    filteredChild<ParameterFilter_exclusive_monitor_zbtsram2_of_QFXBusExclusiveMonitor_to_ZRK_TQB2_UVO>("exclusive_monitor_zbtsram2", "QFXBusExclusiveMonitor", kMatchAccessWidth),
    filteredChild<ParameterFilter_tqb2_exclusive_monitor_zbtsram1_of_QFXBusExclusiveMonitor_to_ZRK_TQB2_UVO>("tqb2_exclusive_monitor_zbtsram1", "QFXBusExclusiveMonitor", kMatchAccessWidth),
    filteredChild<ParameterFilter_tqb2_exclusive_monitor_zbtsram2_of_QFXBusExclusiveMonitor_to_ZRK_TQB2_UVO>("tqb2_exclusive_monitor_zbtsram2", "QFXBusExclusiveMonitor", kMatchAccessWidth),
    filteredChild<ParameterFilter_dma0_securitymodifier_of_SecurityModifier_to_ZRK_TQB2_UVO>("dma0_securitymodifier", "SecurityModifier", kSecurityModifier),
    filteredChild<ParameterFilter_dma1_securitymodifier_of_SecurityModifier_to_ZRK_TQB2_UVO>("dma1_securitymodifier", "SecurityModifier", kSecurityModifier),
    filteredChild<ParameterFilter_dma2_securitymodifier_of_SecurityModifier_to_ZRK_TQB2_UVO>("dma2_securitymodifier", "SecurityModifier", kSecurityModifier),
    filteredChild<ParameterFilter_dma3_securitymodifier_of_SecurityModifier_to_ZRK_TQB2_UVO>("dma3_securitymodifier", "SecurityModifier", kSecurityModifier),
    unfilteredChild("dma0_idau_labeller", "LabellerIdauSecurity"),
    unfilteredChild("dma1_idau_labeller", "LabellerIdauSecurity"),
    unfilteredChild("dma2_idau_labeller", "LabellerIdauSecurity"),
    unfilteredChild("dma3_idau_labeller", "LabellerIdauSecurity"),
    unfilteredChild("dma0", "BD417_DMAC"),
    unfilteredChild("dma1", "BD417_DMAC"),
    unfilteredChild("dma2", "BD417_DMAC"),
    unfilteredChild("dma3", "BD417_DMAC"),
    unfilteredChild("kpx_vsocket", "VSocketBridge"),
    filteredChild<ParameterFilter_kpx_vio_of_KPX_VIOBridge_to_ZRK_TQB2_UVO>("kpx_vio", "VIOBridge", kVioPath),
    filteredChild<ParameterFilter_kpx_vsi0_of_KPX_VSIBridge_to_ZRK_TQB2_UVO>("kpx_vsi0", "VSIBridge", kVsi0),
    filteredChild<ParameterFilter_kpx_vsi1_of_KPX_VSIBridge_to_ZRK_TQB2_UVO>("kpx_vsi1", "VSIBridge", kVsi1),
    filteredChild<ParameterFilter_kpx_vsi2_of_KPX_VSIBridge_to_ZRK_TQB2_UVO>("kpx_vsi2", "VSIBridge", kVsi2),
    filteredChild<ParameterFilter_kpx_vsi3_of_KPX_VSIBridge_to_ZRK_TQB2_UVO>("kpx_vsi3", "VSIBridge", kVsi3),
    filteredChild<ParameterFilter_kpx_vsi4_of_KPX_VSIBridge_to_ZRK_TQB2_UVO>("kpx_vsi4", "VSIBridge", kVsi4),
    filteredChild<ParameterFilter_kpx_vsi5_of_KPX_VSIBridge_to_ZRK_TQB2_UVO>("kpx_vsi5", "VSIBridge", kVsi5),
    filteredChild<ParameterFilter_kpx_vsi6_of_KPX_VSIBridge_to_ZRK_TQB2_UVO>("kpx_vsi6", "VSIBridge", kVsi6),
    filteredChild<ParameterFilter_kpx_vsi7_of_KPX_VSIBridge_to_ZRK_TQB2_UVO>("kpx_vsi7", "VSIBridge", kVsi7),
    unfilteredChild("platform_bus_switch", "QFXBusRouter"),
    unfilteredChild("platform_switch_dma0", "QFXBusRouter"),
    unfilteredChild("platform_switch_dma1", "QFXBusRouter"),
    unfilteredChild("tqb2_busdecoder", "BusDecoder"),
    unfilteredChild("tarnss_busdecoder", "BusDecoder"),
    unfilteredChild("mem_switch_extra_psram_tqb2", "QFXBusRouter"),
    unfilteredChild("mem_switch_extra_psram_tarnss", "QFXBusRouter"),
    unfilteredChild("tqb2_extra_psram_busdecoder", "BusDecoder"),
    unfilteredChild("tarnss_extra_psram_busdecoder", "BusDecoder"),
    unfilteredChild("tarnss_psram_qfxbusdecoder", "BusDecoder"),
    unfilteredChild("dbgen_or_gate", "OrGate"),
    unfilteredChild("niden_or_gate", "OrGate"),
    unfilteredChild("spiden_or_gate", "OrGate"),
    unfilteredChild("spniden_or_gate", "OrGate"),
    unfilteredChild("cpu_wait_or_gate_0", "OrGate"),
    unfilteredChild("cpu_wait_or_gate_1", "OrGate"),
    unfilteredChild("nmi_or_gate", "OrGate"),
    filteredChild<ParameterFilter_signal_router_of_SignalRouter_to_ZRK_TQB2_UVO>("signal_router", "SignalRouter", kPlatformTypeOnly),
};
// clang-format on

}  // namespace board
}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
