// The board's children: the child table (instance, type, filter class and
// the values the board writes, with no parameters given), the order of the
// proxy slots, the factories' lifetimes, how the board's parameters and
// given values reach the children's maps, and a child that is not created.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include "platform/board/board_children.h"
#include "tests/platform/board/board_fixture.h"

namespace {

using namespace board_test;
namespace board = ZRK_TQB2_Tessel_Z44_UVO_NMS::board;

// One row per child, at the position the child has in kChildren and in creation order. The first
// test compares by index, so a child inserted in the board needs its row at the same place here.
struct BoardChildCase {
    const char* instance;
    const char* type;
    // The type part of the filter class name; null for an unfiltered child.
    const char* filterType;
    // The complete map the child receives from a board built without parameters. It is compared as
    // a whole, so a surplus key fails as much as a missing or different one, and an empty map
    // states that the board passes nothing.
    loom::Params values;
};

// clang-format off
const BoardChildCase kBoardChildren[] = {
    {"tqb2_uvo_dmac", "uvo_dmac", nullptr, {}},
    {"tqb2_audio", "TQB2_Audio", nullptr, {}},
    {"touchscreen_interface", "TQB2_TouchScreen", nullptr, {}},
    {"clock50Hz", "ClockDivider", "ClockDivider", {{"mul", "50"}}},
    {"clockdivider", "ClockDivider", "ClockDivider", {{"mul", "25000000"}}},
    {"bs223_ssp_tqb2", "BS223_SSP_TQB2", nullptr, {}},
    {"UART2", "QWELL_UART", nullptr, {}},
    {"UART1", "QWELL_UART", nullptr, {}},
    {"tqb2_visualisation", "TQB2_Visualisation", "TQB2_Visualisation", {{"cpu_name", ""}}},
    {"tqb2_lcd", "TQB2_LCD", nullptr, {}},
    {"fpga_sysctrl", "FPGA_SysCtrl", nullptr, {}},
    {"telnetterminal0", "TelnetTerminal", nullptr, {}},
    {"telnetterminal1", "TelnetTerminal", nullptr, {}},
    {"telnetterminal2", "TelnetTerminal", nullptr, {}},
    {"PSRAM_Z16", "RAMDevice", nullptr, {}},
    {"UART0", "QWELL_UART", nullptr, {}},
    {"tqb2_timer1", "QWELL_Timer", nullptr, {}},
    {"VGA_interface", "TQB2_VGA", "TQB2_VGA", {{"SCC_ID.AN", "0"}, {"SCC_ID.Variant", "0"}, {"SCC_ID.Revision", "1"}}},
    {"qwell_sysctrl", "QWELL_SysCtrl", nullptr, {}},
    {"GPIO1", "QWELL_GPIO", nullptr, {}},
    {"qwell_watchdog", "QWELL_Watchdog", nullptr, {}},
    {"tqb2_timer0", "QWELL_Timer", nullptr, {}},
    {"GPIO0", "QWELL_GPIO", nullptr, {}},
    {"tqb2_qwell_dualtimer", "QWELL_DualTimer", nullptr, {}},
    {"tavi_dualtimer", "TAVI_DualTimer", nullptr, {}},
    {"switch_tavi_dualtimer", "QFXBusRouter", nullptr, {}},
    {"PSRAM", "RAMDevice", nullptr, {}},
    {"ssram2", "RAMDevice", nullptr, {}},
    {"ssram1", "RAMDevice", nullptr, {}},
    {"stub0", "RAMDevice", "RAMDevice", {{"fill1", "0"}, {"fill2", "0"}}},
    {"stub1", "RAMDevice", "RAMDevice", {{"fill1", "0"}, {"fill2", "0"}}},
    {"stub_i2c1", "RAMDevice", "RAMDevice", {{"fill1", "0"}, {"fill2", "0"}}},
    {"stub_i2s", "RAMDevice", "RAMDevice", {{"fill1", "0"}, {"fill2", "0"}}},
    {"stub_spi0", "RAMDevice", "RAMDevice", {{"fill1", "0"}, {"fill2", "0"}}},
    {"stub_spi2", "RAMDevice", "RAMDevice", {{"fill1", "0"}, {"fill2", "0"}}},
    {"qfxbusdecoder", "BusDecoder", nullptr, {}},
    {"uart_overflows_or_gate", "OrGate", nullptr, {}},
    {"expansion_warning_memory", "WarningMemory", "WarningMemory", {{"warning", "Attempted to access unmapped peripheral address, Read As Zero and Write Ignored."}, {"warn_on_reads", "1"}, {"warn_on_writes", "1"}}},
    {"smsc_91c111", "SMSC_91C111", nullptr, {}},
    {"hostbridge", "HostBridge", nullptr, {}},
    {"tqb2_peripherals", "BusDecoder", nullptr, {}},
    {"tarnss_peripherals_expansion1", "BusDecoder", nullptr, {}},
    {"GPIO2", "QWELL_GPIO", nullptr, {}},
    {"GPIO3", "QWELL_GPIO", nullptr, {}},
    {"gpio_0_or_2", "OrGate", nullptr, {}},
    {"gpio_1_or_3", "OrGate", nullptr, {}},
    {"GPIO_connection_test", "GPIO_Connection_Test", "GPIO_Connection_Test", {{"GPIO_test_enable", "0"}}},
    {"hlx200", "HLX200", "HLX200", {{"NSC_CFG_0", "0"}, {"NSC_CFG_1", "0"}, {"DISABLE_GATING", "1"}, {"platform_type", "0"}, {"APBPPCEXP_DIS0", "0"}, {"APBPPCEXP_DIS1", "0"}, {"APBPPCEXP_DIS2", "0"}, {"APBPPCEXP_DIS3", "0"}, {"AHBPPCEXP_DIS0", "0"}, {"AHBPPCEXP_DIS1", "0"}, {"AHBPPCEXP_DIS2", "0"}, {"AHBPPCEXP_DIS3", "0"}, {"tarnss_systemcontrol.cpu0wait", "0"}, {"tarnss_systemcontrol.cpu1wait", "1"}}},
    {"tqb2_secure_control_register_block", "TQB2_SecureCtrl", "TQB2_SecureCtrl", {{"NSC_CFG_0", "0"}, {"NSC_CFG_1", "0"}, {"DISABLE_GATING", "1"}, {"platform_type", "0"}}},
    {"tqb2_mpc_tarnss_ssram1", "TarnSS_MemoryProtectionController", "TarnSS_MemoryProtectionController", {{"BLK_CFG", "3"}, {"BLK_MAX", "1023"}, {"GATE_RESP", "0"}, {"DISABLE_GATING", "1"}}},
    {"mpc_tarnss_ssram1", "TarnSS_MemoryProtectionController", "TarnSS_MemoryProtectionController", {{"BLK_CFG", "3"}, {"BLK_MAX", "1023"}, {"GATE_RESP", "0"}, {"DISABLE_GATING", "1"}}},
    {"mpc_tarnss_ssram2", "TarnSS_MemoryProtectionController", "TarnSS_MemoryProtectionController", {{"BLK_CFG", "3"}, {"BLK_MAX", "255"}, {"GATE_RESP", "0"}, {"DISABLE_GATING", "1"}}},
    {"mpc_tarnss_ssram3", "TarnSS_MemoryProtectionController", "TarnSS_MemoryProtectionController", {{"BLK_CFG", "3"}, {"BLK_MAX", "255"}, {"GATE_RESP", "0"}, {"DISABLE_GATING", "1"}}},
    {"ahb_ppc_tarnss_expansion0", "TarnSS_PeripheralProtectionController", "TarnSS_PeripheralProtectionController", {{"DISABLE_GATING", "1"}, {"PORTx_ENABLE", "65535"}}},
    {"ahb_ppc_tarnss_expansion1", "TarnSS_PeripheralProtectionController", "TarnSS_PeripheralProtectionController", {{"DISABLE_GATING", "1"}, {"PORTx_ENABLE", "65535"}}},
    {"apb_ppc_tarnss_expansion0", "TarnSS_PeripheralProtectionController", "TarnSS_PeripheralProtectionController", {{"DISABLE_GATING", "1"}, {"PORTx_ENABLE", "65535"}}},
    {"apb_ppc_tarnss_expansion1", "TarnSS_PeripheralProtectionController", "TarnSS_PeripheralProtectionController", {{"DISABLE_GATING", "1"}, {"PORTx_ENABLE", "65535"}}},
    {"apb_ppc_tarnss_expansion2", "TarnSS_PeripheralProtectionController", "TarnSS_PeripheralProtectionController", {{"DISABLE_GATING", "1"}, {"PORTx_ENABLE", "65535"}}},
    {"exclusive_monitor_decoder", "BusDecoder", nullptr, {}},
    {"exclusive_monitor_switch_extra_psram_tqb2", "QFXBusRouter", nullptr, {}},
    {"exclusive_monitor_switch_extra_psram_tarnss", "QFXBusRouter", nullptr, {}},
    {"exclusive_monitor_decoder_tqb2", "BusDecoder", nullptr, {}},
    {"tarnss_customer_ext_decoder", "BusDecoder", nullptr, {}},
    {"tarnss_customer_vsi_decoder", "BusDecoder", nullptr, {}},
    {"exclusive_monitor_decoder_tarnss", "BusDecoder", nullptr, {}},
    {"exclusive_monitor_decode_extra_psram_tqb2", "BusDecoder", nullptr, {}},
    {"exclusive_monitor_decode_extra_psram_tarnss", "BusDecoder", nullptr, {}},
    {"exclusive_squasher", "QFXBusExclusiveSquasher", nullptr, {}},
    {"exclusive_monitor_psram", "QFXBusExclusiveMonitor", "QFXBusExclusiveMonitor", {{"match_access_width", "1"}}},
    {"exclusive_monitor_psram_tarnss", "QFXBusExclusiveMonitor", "QFXBusExclusiveMonitor", {{"match_access_width", "1"}}},
    {"exclusive_monitor_zbtsram1", "QFXBusExclusiveMonitor", "QFXBusExclusiveMonitor", {{"match_access_width", "1"}}},
    {"exclusive_monitor_zbtsram2", "QFXBusExclusiveMonitor", "QFXBusExclusiveMonitor", {{"match_access_width", "1"}}},
    {"tqb2_exclusive_monitor_zbtsram1", "QFXBusExclusiveMonitor", "QFXBusExclusiveMonitor", {{"match_access_width", "1"}}},
    {"tqb2_exclusive_monitor_zbtsram2", "QFXBusExclusiveMonitor", "QFXBusExclusiveMonitor", {{"match_access_width", "1"}}},
    {"dma0_securitymodifier", "SecurityModifier", "SecurityModifier", {{"behaviour_ns_to_s", "0"}, {"behaviour_s_to_ns", "2"}}},
    {"dma1_securitymodifier", "SecurityModifier", "SecurityModifier", {{"behaviour_ns_to_s", "0"}, {"behaviour_s_to_ns", "2"}}},
    {"dma2_securitymodifier", "SecurityModifier", "SecurityModifier", {{"behaviour_ns_to_s", "0"}, {"behaviour_s_to_ns", "2"}}},
    {"dma3_securitymodifier", "SecurityModifier", "SecurityModifier", {{"behaviour_ns_to_s", "0"}, {"behaviour_s_to_ns", "2"}}},
    {"dma0_idau_labeller", "LabellerIdauSecurity", nullptr, {}},
    {"dma1_idau_labeller", "LabellerIdauSecurity", nullptr, {}},
    {"dma2_idau_labeller", "LabellerIdauSecurity", nullptr, {}},
    {"dma3_idau_labeller", "LabellerIdauSecurity", nullptr, {}},
    {"dma0", "BD417_DMAC", nullptr, {}},
    {"dma1", "BD417_DMAC", nullptr, {}},
    {"dma2", "BD417_DMAC", nullptr, {}},
    {"dma3", "BD417_DMAC", nullptr, {}},
    {"kpx_vsocket", "VSocketBridge", nullptr, {}},
    {"kpx_vio", "VIOBridge", "KPX_VIOBridge", {{"vio_path", ""}}},
    {"kpx_vsi0", "VSIBridge", "KPX_VSIBridge", {{"vsi_idx", "0"}, {"vsi_path", ""}}},
    {"kpx_vsi1", "VSIBridge", "KPX_VSIBridge", {{"vsi_idx", "1"}, {"vsi_path", ""}}},
    {"kpx_vsi2", "VSIBridge", "KPX_VSIBridge", {{"vsi_idx", "2"}, {"vsi_path", ""}}},
    {"kpx_vsi3", "VSIBridge", "KPX_VSIBridge", {{"vsi_idx", "3"}, {"vsi_path", ""}}},
    {"kpx_vsi4", "VSIBridge", "KPX_VSIBridge", {{"vsi_idx", "4"}, {"vsi_path", ""}}},
    {"kpx_vsi5", "VSIBridge", "KPX_VSIBridge", {{"vsi_idx", "5"}, {"vsi_path", ""}}},
    {"kpx_vsi6", "VSIBridge", "KPX_VSIBridge", {{"vsi_idx", "6"}, {"vsi_path", ""}}},
    {"kpx_vsi7", "VSIBridge", "KPX_VSIBridge", {{"vsi_idx", "7"}, {"vsi_path", ""}}},
    {"platform_bus_switch", "QFXBusRouter", nullptr, {}},
    {"platform_switch_dma0", "QFXBusRouter", nullptr, {}},
    {"platform_switch_dma1", "QFXBusRouter", nullptr, {}},
    {"tqb2_busdecoder", "BusDecoder", nullptr, {}},
    {"tarnss_busdecoder", "BusDecoder", nullptr, {}},
    {"mem_switch_extra_psram_tqb2", "QFXBusRouter", nullptr, {}},
    {"mem_switch_extra_psram_tarnss", "QFXBusRouter", nullptr, {}},
    {"tqb2_extra_psram_busdecoder", "BusDecoder", nullptr, {}},
    {"tarnss_extra_psram_busdecoder", "BusDecoder", nullptr, {}},
    {"tarnss_psram_qfxbusdecoder", "BusDecoder", nullptr, {}},
    {"dbgen_or_gate", "OrGate", nullptr, {}},
    {"niden_or_gate", "OrGate", nullptr, {}},
    {"spiden_or_gate", "OrGate", nullptr, {}},
    {"spniden_or_gate", "OrGate", nullptr, {}},
    {"cpu_wait_or_gate_0", "OrGate", nullptr, {}},
    {"cpu_wait_or_gate_1", "OrGate", nullptr, {}},
    {"nmi_or_gate", "OrGate", nullptr, {}},
    {"signal_router", "SignalRouter", "SignalRouter", {{"platform_type", "0"}}},
};
// clang-format on

TEST(BoardChildren, EachChildIsCreatedInOrderWithItsFilterAndTheBoardsDefaults) {
    // The same position is checked in three places: the static child table, the log of what the
    // factories were asked for, and the child held by the built board. Which check fails tells the
    // table, the creation order and the stored child apart.
    auto b = makeBoard();
    // The size checks are fatal because the loop indexes kBoardChildren and creations() up to
    // kChildCount and would run past the end of a shorter list.
    ASSERT_EQ(std::size(kBoardChildren), board::kChildCount);
    ASSERT_EQ(creations().size(), board::kChildCount);
    for (size_t i = 0; i < board::kChildCount; ++i) {
        const BoardChildCase& c = kBoardChildren[i];
        SCOPED_TRACE(c.instance);
        EXPECT_STREQ(board::kChildren[i].instanceName, c.instance);
        EXPECT_STREQ(board::kChildren[i].typeName, c.type);
        // The board is named "top:zrk_tqb2", yet its children's names start with "top.zrk_tqb2:",
        // as in "top.zrk_tqb2:UART2": the colon moves to stand before the last part.
        EXPECT_EQ(creations()[i].name, std::string("top.zrk_tqb2:") + c.instance);
        EXPECT_EQ(creations()[i].params, c.values);
        EXPECT_NE(b->child(i), nullptr);
        const ParameterFilter* filter = b->filterOf(c.instance);
        // Either both are there or neither is. Stopping on a mismatch matters, since a filter
        // without an expected type would append a null filterType to the string below, which is
        // undefined.
        ASSERT_EQ(filter != nullptr, c.filterType != nullptr);
        if (!filter) continue;
        // For clock50Hz this gives ParameterFilter_clock50Hz_of_ClockDivider_to_ZRK_TQB2_UVO. The
        // type part has a column of its own because it can differ from the component type: kpx_vio
        // is a VIOBridge, but its filter class says KPX_VIOBridge.
        const std::string filterClass =
            std::string("ParameterFilter_") + c.instance + "_of_" + c.filterType + "_to_ZRK_TQB2_UVO";
        // The text of name() depends on the compiler and may be mangled or qualified, so the class
        // name is searched for within it instead of compared.
        EXPECT_NE(std::string(typeid(*filter).name()).find(filterClass), std::string::npos);
    }
}

// The list repeats, in the same order, the children whose filterType is set in kBoardChildren. A
// child that gains or loses a filter has to change in both tables.
TEST(BoardChildren, TheFilteredChildrenAreTheProxySlotsInOrder) {
    const char* const slots[] = {
        "clock50Hz",
        "clockdivider",
        "tqb2_visualisation",
        "VGA_interface",
        "stub0",
        "stub1",
        "stub_i2c1",
        "stub_i2s",
        "stub_spi0",
        "stub_spi2",
        "expansion_warning_memory",
        "GPIO_connection_test",
        "hlx200",
        "tqb2_secure_control_register_block",
        "tqb2_mpc_tarnss_ssram1",
        "mpc_tarnss_ssram1",
        "mpc_tarnss_ssram2",
        "mpc_tarnss_ssram3",
        "ahb_ppc_tarnss_expansion0",
        "ahb_ppc_tarnss_expansion1",
        "apb_ppc_tarnss_expansion0",
        "apb_ppc_tarnss_expansion1",
        "apb_ppc_tarnss_expansion2",
        "exclusive_monitor_psram",
        "exclusive_monitor_psram_tarnss",
        "exclusive_monitor_zbtsram1",
        "exclusive_monitor_zbtsram2",
        "tqb2_exclusive_monitor_zbtsram1",
        "tqb2_exclusive_monitor_zbtsram2",
        "dma0_securitymodifier",
        "dma1_securitymodifier",
        "dma2_securitymodifier",
        "dma3_securitymodifier",
        "kpx_vio",
        "kpx_vsi0",
        "kpx_vsi1",
        "kpx_vsi2",
        "kpx_vsi3",
        "kpx_vsi4",
        "kpx_vsi5",
        "kpx_vsi6",
        "kpx_vsi7",
        "signal_router",
    };
    std::vector<std::string> filtered;
    // Only the static table is read, so no board is needed. A row counts as filtered when it has a
    // makeFilter function.
    for (const auto& row : board::kChildren) {
        if (row.makeFilter) filtered.push_back(row.instanceName);
    }
    // Comparing whole vectors checks the order as well as the set. Positions count filtered rows
    // only: clock50Hz comes first here although it is the fourth child.
    EXPECT_EQ(filtered, std::vector<std::string>(std::begin(slots), std::end(slots)));
    EXPECT_EQ(filtered.size(), board::kFilteredChildCount);
}

TEST(BoardChildren, OneFactoryPerTypeLivesUntilTheLastChildIsCreated) {
    // The board stays in scope while the log is compared. Release entries that are present by then
    // show that the factories go during construction and not together with the board.
    auto b = makeBoard();
    std::vector<std::string> expected;
    // Each listed type is made once however many children share it; QWELL_UART serves UART0, UART1
    // and UART2. All the makes come before the first release, and the releases follow the order of
    // making, not its reverse.
    for (const char* type : board::kFactoryOrder) expected.push_back("make " + std::string(type));
    for (const char* type : board::kFactoryOrder) expected.push_back("release " + std::string(type));
    EXPECT_EQ(factoryEvents(), expected);
}

// One case is one board built from `given` and one child looked at afterwards. The table fixes
// which side wins when both the board and the caller have a value for the same key.
struct ValueCase {
    const char* title;
    // A key made of a child's name and a dot goes to that child without the prefix: "stub0.size"
    // arrives as "size". Keys such as "platform_type" or "SCC_ID.AN" are the board's own
    // parameters and reach children through the values the board writes. "PSRAM_Z16x.size",
    // ".size" and a bare "PSRAM_Z16" leave the map of PSRAM_Z16 empty.
    loom::Params given;
    const char* instance;
    // Again the complete map. The port masks clear bits of a 16-bit value: APBPPCEXP_DIS1 of
    // 0x0005 gives 65535 - 5 = 65530, and APBPPCEXP_DIS2 of 0x0003 gives 65532. Values the board
    // derives arrive in decimal, while a child's own key passes through as written, as "0x1000"
    // does. An SCC_ID.AN of 5000 is limited to 4095.
    loom::Params expected;
};

// clang-format off
const ValueCase kValueCases[] = {
    {"type 0, gating off: SSRAM1 of the TQB2 map still does not gate", {{"DISABLE_GATING", "false"}},
     "tqb2_mpc_tarnss_ssram1", {{"BLK_CFG", "3"}, {"BLK_MAX", "1023"}, {"GATE_RESP", "0"}, {"DISABLE_GATING", "1"}}},
    {"type 0, gating off: the others gate", {{"DISABLE_GATING", "false"}},
     "mpc_tarnss_ssram2", {{"BLK_CFG", "3"}, {"BLK_MAX", "255"}, {"GATE_RESP", "0"}, {"DISABLE_GATING", "0"}}},
    {"type 1, gating off", {{"platform_type", "1"}, {"DISABLE_GATING", "0"}},
     "tqb2_mpc_tarnss_ssram1", {{"BLK_CFG", "3"}, {"BLK_MAX", "1023"}, {"GATE_RESP", "0"}, {"DISABLE_GATING", "0"}}},
    {"type 1, gating on", {{"platform_type", "1"}, {"DISABLE_GATING", "1"}},
     "tqb2_mpc_tarnss_ssram1", {{"BLK_CFG", "3"}, {"BLK_MAX", "1023"}, {"GATE_RESP", "0"}, {"DISABLE_GATING", "1"}}},
    {"type 0: S to NS converts", {}, "dma0_securitymodifier", {{"behaviour_ns_to_s", "0"}, {"behaviour_s_to_ns", "2"}}},
    {"type 1: S to NS blocks", {{"platform_type", "1"}}, "dma3_securitymodifier", {{"behaviour_ns_to_s", "0"}, {"behaviour_s_to_ns", "0"}}},
    {"a given NS to S stays, a given S to NS is replaced",
     {{"dma2_securitymodifier.behaviour_ns_to_s", "2"}, {"dma2_securitymodifier.behaviour_s_to_ns", "1"}, {"platform_type", "3"}},
     "dma2_securitymodifier", {{"behaviour_ns_to_s", "2"}, {"behaviour_s_to_ns", "0"}}},
    {"APB mask 1", {{"APBPPCEXP_DIS1", "0x0005"}}, "apb_ppc_tarnss_expansion1", {{"DISABLE_GATING", "1"}, {"PORTx_ENABLE", "65530"}}},
    {"APB mask 2", {{"APBPPCEXP_DIS2", "0x0003"}}, "apb_ppc_tarnss_expansion2", {{"DISABLE_GATING", "1"}, {"PORTx_ENABLE", "65532"}}},
    {"AHB mask 0", {{"AHBPPCEXP_DIS0", "0x0005"}}, "ahb_ppc_tarnss_expansion0", {{"DISABLE_GATING", "1"}, {"PORTx_ENABLE", "65530"}}},
    {"AHB mask 1 leaves AHB 0 alone", {{"AHBPPCEXP_DIS1", "0xFFFF"}}, "ahb_ppc_tarnss_expansion0", {{"DISABLE_GATING", "1"}, {"PORTx_ENABLE", "65535"}}},
    {"a given fill is replaced", {{"stub0.fill1", "7"}, {"stub0.size", "4096"}}, "stub0", {{"fill1", "0"}, {"fill2", "0"}, {"size", "4096"}}},
    {"a given rate is replaced", {{"clock50Hz.mul", "3"}, {"clock50Hz.div", "2"}}, "clock50Hz", {{"mul", "50"}, {"div", "2"}}},
    {"a given script folder is replaced, also by an empty one", {{"kpx_vsi3.vsi_path", "/x"}, {"kpx_vsi3.vsi_idx", "9"}}, "kpx_vsi3", {{"vsi_idx", "3"}, {"vsi_path", ""}}},
    {"the board's script folder reaches every bridge", {{"v_path", "/py"}}, "kpx_vsi7", {{"vsi_idx", "7"}, {"vsi_path", "/py"}}},
    {"the board's script folder reaches the I/O bridge", {{"v_path", "/py"}}, "kpx_vio", {{"vio_path", "/py"}}},
    {"the HLX-200's platform type is the board's", {{"hlx200.platform_type", "4"}, {"platform_type", "2"}, {"hlx200.has_crypto", "1"}},
     "hlx200", {{"NSC_CFG_0", "0"}, {"NSC_CFG_1", "0"}, {"DISABLE_GATING", "1"}, {"platform_type", "2"}, {"APBPPCEXP_DIS0", "0"}, {"APBPPCEXP_DIS1", "0"}, {"APBPPCEXP_DIS2", "0"}, {"APBPPCEXP_DIS3", "0"}, {"AHBPPCEXP_DIS0", "0"}, {"AHBPPCEXP_DIS1", "0"}, {"AHBPPCEXP_DIS2", "0"}, {"AHBPPCEXP_DIS3", "0"}, {"tarnss_systemcontrol.cpu0wait", "0"}, {"tarnss_systemcontrol.cpu1wait", "1"}, {"has_crypto", "1"}}},
    {"clamped identity values", {{"SCC_ID.AN", "5000"}, {"cpu_name", "M44"}}, "VGA_interface", {{"SCC_ID.AN", "4095"}, {"SCC_ID.Variant", "0"}, {"SCC_ID.Revision", "1"}}},
    {"the window title", {{"cpu_name", "M44"}}, "tqb2_visualisation", {{"cpu_name", "M44"}}},
    {"the warning memory's text whatever is given", {{"expansion_warning_memory.warning", "x"}, {"expansion_warning_memory.warn_on_reads", "0"}},
     "expansion_warning_memory", {{"warning", "Attempted to access unmapped peripheral address, Read As Zero and Write Ignored."}, {"warn_on_reads", "1"}, {"warn_on_writes", "1"}}},
    {"a memory gets no size from the board", {{"PSRAM_Z16.size", "0x1000"}}, "PSRAM_Z16", {{"size", "0x1000"}}},
    {"keys naming no child reach none", {{"PSRAM_Z16x.size", "1"}, {".size", "2"}, {"PSRAM_Z16", "3"}}, "PSRAM_Z16", {}},
};
// clang-format on

TEST(BoardChildren, TheBoardsValuesReplaceGivenOnesExceptAnOverride) {
    // A given stub0.fill1 of 7 becomes 0, and an unset v_path still replaces "/x" by an empty
    // string. The exception is behaviour_ns_to_s, where a given 2 stays, while behaviour_s_to_ns
    // follows the platform type: 2 on type 0, 0 on types 1 and 3. Gating depends on the type as
    // well: with DISABLE_GATING off, tqb2_mpc_tarnss_ssram1 receives 1 on type 0 but 0 on type 1.
    for (const ValueCase& c : kValueCases) {
        SCOPED_TRACE(c.title);
        // Each case builds a new board, and makeBoard() clears the creation log, so receivedBy()
        // cannot return a map left by the case before.
        auto b = makeBoard(c.given);
        EXPECT_EQ(receivedBy(c.instance), c.expected);
    }
}

// Each bridge gets its index as a parameter of its own, apart from its name, so the two could
// disagree. The number in the name has to equal vsi_idx as text, since the parameter values are
// strings.
TEST(BoardChildren, TheBridgesAreNumberedInInstanceOrder) {
    auto b = makeBoard();
    // at() throws when the key is absent, which also happens after receivedBy() has returned an
    // empty map for a bridge that was not created.
    for (int n = 0; n < 8; ++n)
        EXPECT_EQ(receivedBy("kpx_vsi" + std::to_string(n)).at("vsi_idx"), std::to_string(n));
}

// Two ways for a child to fail are covered: a factory that returns null, and a component that
// exists but is refused by the class check. Both have to end with the same form of message and
// with everything made so far undone.
TEST(BoardChildren, AChildThatIsNotCreatedEndsConstructionAndUndoesIt) {
    struct {
        const ComponentTypeTable* types;
        const char* message;
        // Includes the failing child itself, as the factory logs a request before it answers.
        // UART2 is the seventh row of the child table, hence 7, and uart_overflows_or_gate the
        // thirty-seventh, hence 37; a child added before either one moves its number.
        size_t creationsBeforeFailure;
    } const cases[] = {
        {&kUartMakesNothingTypes, "top.zrk_tqb2: child 'UART2' (QWELL_UART) was not created", 7},
        {&kOrGateOfAnotherClassTypes, "top.zrk_tqb2: child 'uart_overflows_or_gate' (OrGate) was not created",
         37},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        try {
            makeBoard({}, *c.types);
            ADD_FAILURE() << "constructed";
        } catch (const std::runtime_error& error) {
            // An exception of another type is not caught here and fails the test on its own.
            EXPECT_STREQ(error.what(), c.message);
        }
        // The logs survive the throw, as makeBoard() clears them only at its start. The exact
        // count shows that no child was tried after the failing one.
        EXPECT_EQ(creations().size(), c.creationsBeforeFailure);
        // No board reached the caller, so the failed construction had to destroy the children
        // itself: six doubles made before UART2 in the first case, and 37 in the second, where the
        // refused OrGate double exists as well. The count spans boards, so it also relies on
        // earlier ones being gone.
        EXPECT_EQ(liveDoubles(), 0);
        // Counts log entries by prefix; rfind with position 0 can match only at the start of the
        // string.
        const auto startingWith = [](const char* prefix) {
            return std::count_if(factoryEvents().begin(), factoryEvents().end(),
                                 [&](const std::string& event) { return event.rfind(prefix, 0) == 0; });
        };
        // Comparing the two counts avoids fixing how many factories were made before the failure.
        // It shows that none outlived the exception, but says nothing about the order of release.
        EXPECT_EQ(startingWith("release "), startingWith("make "));
    }
}

}  // namespace
