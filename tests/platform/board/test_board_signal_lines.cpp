// The board's lines as a graph over its link rows: who drives each input
// and what each output reaches, with the rows that bind them, for the lines
// with several drivers or consumers, the crossed and shared lines, the
// clock tree, the DMA bus chains and the expansion controllers'
// configuration links.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/board/board_wiring.h"
#include "tests/platform/wiring/map_resolver.h"

namespace {

namespace gen = ZRK_TQB2_Tessel_Z44_UVO_NMS;

// "<instance>.<port>", "board.<port>" for an own port, with "[element]".
std::string endName(const gen::WiringEnd& end, uint32_t run) {
    return std::string(end.isOwn() ? "board" : end.instance) + "." + wiring_test::portName(end, run);
}

// "<row> <other end>" of every link that binds `end` as its To end
// (drivers) or its From end (consumers), rows up to `lastRow`, in row order.
std::vector<std::string> linked(const std::string& end, bool drivers, uint32_t lastRow = 438) {
    std::vector<std::string> found;
    for (const gen::WiringRow& row : gen::board::kWiringRows) {
        if (row.isWindow() || row.number > lastRow) continue;
        for (uint32_t run = 0; run < row.runs; ++run) {
            const std::string from = endName(row.from, run);
            const std::string to = endName(row.to, run);
            if ((drivers ? to : from) == end)
                found.push_back(std::to_string(row.number) + " " + (drivers ? from : to));
        }
    }
    return found;
}

std::vector<std::string> driversOf(const std::string& input, uint32_t lastRow = 438) {
    return linked(input, true, lastRow);
}
std::vector<std::string> consumersOf(const std::string& output, uint32_t lastRow = 438) {
    return linked(output, false, lastRow);
}

using Lines = std::vector<std::string>;

TEST(BoardSignalLines, EveryInterruptLineHasTheRouterAndThenTheSubsystemAsDrivers) {
    for (int i = 0; i < 128; ++i) {
        const std::string n = "[" + std::to_string(i) + "]";
        EXPECT_EQ(driversOf("board.IRQ0" + n), (Lines{"109 signal_router.IRQ0" + n, "111 hlx200.IRQ0" + n}));
        EXPECT_EQ(driversOf("board.IRQ1" + n), (Lines{"110 signal_router.IRQ1" + n, "112 hlx200.IRQ1" + n}));
    }
    EXPECT_TRUE(driversOf("board.IRQ0[128]").empty());
}

struct LineCase {
    const char* end;
    // Drivers of an input, else consumers of an output.
    bool drivers;
    Lines expected;
};

// clang-format off
const LineCase kLines[] = {
    {"board.NMI", true, {"5 nmi_or_gate.output", "90 GPIO_connection_test.ext_nmi_test"}},
    {"nmi_or_gate.input[0]", true, {"3 qwell_watchdog.irq_out"}},
    {"nmi_or_gate.input[1]", true, {"4 hlx200.NMI"}},
    {"hlx200.warm_reset", true, {"91 GPIO_connection_test.warm_reset_test", "188 board.warm_reset"}},
    {"qwell_watchdog.reset_out", false, {"1 qwell_sysctrl.wdogreset", "2 board.po_reset"}},
    {"board.po_reset", false, {"187 hlx200.po_reset"}},
    {"hlx200.po_reset", true, {"187 board.po_reset"}},
    {"signal_router.dual_timer", true, {"16 tqb2_qwell_dualtimer.irq_out0", "17 tqb2_qwell_dualtimer.irq_out1"}},
    {"GPIO2.GPIO_Intr", false, {"77 signal_router.gpio_2", "80 gpio_0_or_2.input[1]", "83 gpio_1_or_3.input[1]"}},
    {"GPIO3.GPIO_Intr", false, {"78 signal_router.gpio_3"}},
    {"gpio_1_or_3.input[1]", true, {"83 GPIO2.GPIO_Intr"}},
    // Transmit overflow on the even input, receive overflow on the odd.
    {"UART0.txOvrInt", false, {"68 uart_overflows_or_gate.input[0]"}},
    {"UART0.rxOvrInt", false, {"69 uart_overflows_or_gate.input[1]"}},
    {"UART1.txOvrInt", false, {"70 uart_overflows_or_gate.input[2]"}},
    {"UART1.rxOvrInt", false, {"71 uart_overflows_or_gate.input[3]"}},
    {"UART2.txOvrInt", false, {"72 uart_overflows_or_gate.input[4]"}},
    {"UART2.rxOvrInt", false, {"73 uart_overflows_or_gate.input[5]"}},
    // The router's serial inputs: receive before transmit.
    {"UART1.rxInt", false, {"64 signal_router.uart1_rx"}},
    {"UART1.txInt", false, {"65 signal_router.uart1_tx"}},
    // The touch coordinates are crossed, the pen is straight.
    {"touchscreen_interface.TouchX", false, {"58 tqb2_visualisation.TouchY"}},
    {"touchscreen_interface.TouchY", false, {"59 tqb2_visualisation.TouchX"}},
    {"touchscreen_interface.TouchPenDown", false, {"60 tqb2_visualisation.TouchPenDown"}},
    {"clockdivider.clk_in", true, {"50 board.master_clock"}},
    {"clockdivider.clk_out", false, {
        "39 tqb2_qwell_dualtimer.clock", "40 tavi_dualtimer.clock", "41 tqb2_timer0.clock",
        "42 tqb2_timer1.clock", "43 qwell_watchdog.clk_in", "44 bs223_ssp_tqb2.clk", "45 bs223_ssp_tqb2.clkin",
        "46 UART0.clock", "47 UART1.clock", "48 UART2.clock", "49 tqb2_uvo_dmac.clk_in",
        "53 qwell_sysctrl.clk_in", "54 fpga_sysctrl.clock", "94 smsc_91c111.clock", "125 dma0.clk_in",
        "134 dma1.clk_in", "143 dma2.clk_in", "149 dma3.clk_in"}},
    {"board.master_clock", false, {"50 clockdivider.clk_in", "56 clock50Hz.clk_in", "61 hlx200.master_clock"}},
    // The DMA controllers' security: interrupts to both secure blocks.
    {"dma2_securitymodifier.irq", false, {"175 hlx200.msc_in[2]", "179 tqb2_secure_control_register_block.msc_in[2]"}},
    {"dma3_securitymodifier.convertToSecure", true, {"172 hlx200.dma3_secure"}},
    {"board.initsvtor[1]", true, {"181 hlx200.initsvtor[1]"}},
    {"board.wicenable_out[0]", true, {"189 hlx200.wicenable_out[0]"}},
    // The bus chains: the switches of dma0 and dma1, dma2 and dma3 straight on.
    {"dma0.qfxbus0_m", false, {"120 dma0_idau_labeller.qfxbus_s"}},
    {"dma0_securitymodifier.qfxbus_m", false, {"122 platform_switch_dma0.qfxbus_s"}},
    {"platform_switch_dma1.control", false, {"137 board.filter_platform_type"}},
    {"platform_bus_switch.qfxbus_m[0]", false, {"191 tqb2_secure_control_register_block.mem_gating_filter_in"}},
    {"board.idau", true, {"123 dma0_idau_labeller.idau", "132 dma1_idau_labeller.idau", "141 dma2_idau_labeller.idau",
                          "147 dma3_idau_labeller.idau", "195 tqb2_secure_control_register_block.idau", "273 hlx200.idau"}},
    {"board.idau_invalidate_region", false, {
        "124 dma0_idau_labeller.idau_invalidate_region", "133 dma1_idau_labeller.idau_invalidate_region",
        "142 dma2_idau_labeller.idau_invalidate_region", "148 dma3_idau_labeller.idau_invalidate_region",
        "274 hlx200.idau_invalidate_region", "335 hlx200.idau_invalidate_region",
        "341 ahb_ppc_tarnss_expansion0.idau_invalidate_region", "350 ahb_ppc_tarnss_expansion1.idau_invalidate_region",
        "376 apb_ppc_tarnss_expansion1.idau_invalidate_region", "384 apb_ppc_tarnss_expansion2.idau_invalidate_region",
        "395 apb_ppc_tarnss_expansion0.idau_invalidate_region"}},
    // The memory protection controllers' interrupts.
    {"tqb2_secure_control_register_block.mpc_in[16]", true, {"226 tqb2_mpc_tarnss_ssram1.mpc_irq"}},
    {"hlx200.mpc_in[18]", true, {"307 mpc_tarnss_ssram3.mpc_irq"}},
    {"tqb2_mpc_tarnss_ssram1.config_qfxbus_s", true, {}},
    // The bridges to the board's ports.
    {"board.vsi_intr[5]", true, {"428 kpx_vsi5.intr"}},
    {"board.vsi_m[7]", true, {"438 kpx_vsi7.qfxbus_m"}},
    {"board.vsocket_m", true, {"422 kpx_vsocket.qfxbus_m"}},
};
// clang-format on

TEST(BoardSignalLines, TheSharedAndCrossedLinesAreBoundAsTabled) {
    for (const LineCase& c : kLines) {
        SCOPED_TRACE(c.end);
        EXPECT_EQ(linked(c.end, c.drivers), c.expected);
    }
}

TEST(BoardSignalLines, TheDmaChainsBusSlavesHaveTheirMasters) {
    // Within the signal wiring: four masters on the subsystem's DMA input,
    // two on the monitor decoder; the bus topology adds the gating filter
    // and the UVO controller.
    EXPECT_EQ(driversOf("hlx200.dma_qfxbus_s", 191),
              (Lines{"127 platform_switch_dma0.qfxbus_m[1]", "136 platform_switch_dma1.qfxbus_m[1]",
                     "140 dma2_securitymodifier.qfxbus_m", "146 dma3_securitymodifier.qfxbus_m"}));
    EXPECT_EQ(driversOf("exclusive_monitor_decoder.qfxbus_s", 191),
              (Lines{"126 platform_switch_dma0.qfxbus_m[0]", "135 platform_switch_dma1.qfxbus_m[0]"}));
    EXPECT_EQ(driversOf("exclusive_monitor_decoder.qfxbus_s"),
              (Lines{"126 platform_switch_dma0.qfxbus_m[0]", "135 platform_switch_dma1.qfxbus_m[0]",
                     "194 tqb2_secure_control_register_block.mem_gating_filter_out",
                     "218 tqb2_uvo_dmac.qfxbus_m0"}));
}

// The configuration inputs of an expansion protection controller.
struct ExpansionCase {
    const char* controller;
    const char* nonsecure;
    const char* privileged;
    const char* interrupt;
};

TEST(BoardSignalLines, EachExpansionControllerTakesItsOwnConfiguration) {
    const ExpansionCase cases[] = {
        {"ahb_ppc_tarnss_expansion0", "344 hlx200.ahbnsppcexp_value[0]", "345 hlx200.ahbpppcexp_value[0]",
         "342 hlx200.ppc_in[20]"},
        {"ahb_ppc_tarnss_expansion1", "353 hlx200.ahbnsppcexp_value[1]", "354 hlx200.ahbpppcexp_value[1]",
         "351 hlx200.ppc_in[21]"},
        {"apb_ppc_tarnss_expansion0", "398 hlx200.apbnsppcexp_value[0]", "399 hlx200.apbpppcexp_value[0]",
         "396 hlx200.ppc_in[4]"},
        {"apb_ppc_tarnss_expansion1", "379 hlx200.apbnsppcexp_value[1]", "380 hlx200.apbpppcexp_value[1]",
         "377 hlx200.ppc_in[5]"},
        {"apb_ppc_tarnss_expansion2", "387 hlx200.apbnsppcexp_value[2]", "388 hlx200.apbpppcexp_value[2]",
         "385 hlx200.ppc_in[6]"},
    };
    Lines securityResponses;
    for (const ExpansionCase& c : cases) {
        SCOPED_TRACE(c.controller);
        const std::string controller = c.controller;
        EXPECT_EQ(driversOf(controller + ".cfg_nonsec"), Lines{c.nonsecure});
        EXPECT_EQ(driversOf(controller + ".cfg_ap"), Lines{c.privileged});
        EXPECT_EQ(consumersOf(controller + ".ppc_irq"), Lines{c.interrupt});
        EXPECT_EQ(driversOf(controller + ".cfg_sec_resp").size(), 1u);
    }
    EXPECT_EQ(
        consumersOf("hlx200.security_resp"),
        (Lines{"343 ahb_ppc_tarnss_expansion0.cfg_sec_resp", "352 ahb_ppc_tarnss_expansion1.cfg_sec_resp",
               "378 apb_ppc_tarnss_expansion1.cfg_sec_resp", "386 apb_ppc_tarnss_expansion2.cfg_sec_resp",
               "397 apb_ppc_tarnss_expansion0.cfg_sec_resp"}));
    // The elements beyond the five controllers stay unbound on the board.
    for (const char* unbound : {"hlx200.ahbnsppcexp_value[2]", "hlx200.ahbpppcexp_value[3]",
                                "hlx200.apbnsppcexp_value[3]", "hlx200.apbpppcexp_value[3]"})
        EXPECT_TRUE(consumersOf(unbound).empty()) << unbound;
}

}  // namespace
