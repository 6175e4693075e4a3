// The top's wiring rows against the table of connections and the windows of
// `cpu_busdecoder`, written as the tables give them ("[i]" an element that
// follows the loop variable, "[224+i]" one that starts at 224).
#include <gtest/gtest.h>

#include <string>

#include "platform/top/top_wiring.h"

namespace {

namespace gen = ZRK_TQB2_Tessel_Z44_UVO_NMS;

// One expected link. Numbers start at 1 and the ends are written in the form that endText
// produces, so they can be compared as strings. `runs` is how often the row is applied, with i
// going from 0 to runs - 1: row 43 with 8 runs covers cpu0.irq[224] to cpu0.irq[231].
struct TabledRow {
    uint32_t number;
    const char* from;
    const char* to;
    uint32_t runs;
};

// clang-format off
const TabledRow kTabledLinks[] = {
    {1, "masterclock.clk_out", "clk25Mhz.clk_in", 1},
    {2, "masterclock.clk_out", "clk25khz.clk_in", 1},
    {3, "masterclock.clk_out", "zrk_tqb2.master_clock", 1},
    {4, "cpu0.ticks", "zrk_tqb2.ticks", 1},
    {5, "cpu0.qfxbus_m", "zrk_tqb2.qfxbus", 1},
    {6, "cpu1.qfxbus_m", "zrk_tqb2.qfxbus", 1},
    {7, "cpu0.lockup", "zrk_tqb2.lockup[0]", 1},
    {8, "cpu1.lockup", "zrk_tqb2.lockup[1]", 1},
    {9, "cpu0.sysresetreq", "zrk_tqb2.sysresetreq[0]", 1},
    {10, "cpu1.sysresetreq", "zrk_tqb2.sysresetreq[1]", 1},
    {11, "cpu0.sleeping", "zrk_tqb2.sleeping[0]", 1},
    {12, "cpu1.sleeping", "zrk_tqb2.sleeping[1]", 1},
    {13, "clk25Mhz.clk_out", "cpu0.clk_in", 1},
    {14, "clk25khz.clk_out", "cpu0.stclk", 1},
    {15, "zrk_tqb2.IRQ0[i]", "cpu0.irq[i]", 128},
    {16, "zrk_tqb2.NMI", "cpu0.nmi", 1},
    {17, "zrk_tqb2.dbgen_out", "cpu0.dbgen", 1},
    {18, "zrk_tqb2.niden_out", "cpu0.niden", 1},
    {19, "zrk_tqb2.spiden_out", "cpu0.spiden", 1},
    {20, "zrk_tqb2.spniden_out", "cpu0.spniden", 1},
    {21, "zrk_tqb2.cpuwait_out[0]", "cpu0.cpuwait", 1},
    {22, "zrk_tqb2.initsvtor[0]", "cpu0.initsvtor", 1},
    {23, "zrk_tqb2.po_reset_pulsed[0]", "cpu0.poreset", 1},
    {24, "zrk_tqb2.warm_reset_pulsed", "cpu0.sysreset", 1},
    {25, "clk25Mhz.clk_out", "cpu1.clk_in", 1},
    {26, "clk25khz.clk_out", "cpu1.stclk", 1},
    {27, "zrk_tqb2.IRQ1[i]", "cpu1.irq[i]", 128},
    {28, "zrk_tqb2.NMI", "cpu1.nmi", 1},
    {29, "zrk_tqb2.dbgen_out", "cpu1.dbgen", 1},
    {30, "zrk_tqb2.niden_out", "cpu1.niden", 1},
    {31, "zrk_tqb2.spiden_out", "cpu1.spiden", 1},
    {32, "zrk_tqb2.spniden_out", "cpu1.spniden", 1},
    {33, "zrk_tqb2.cpuwait_out[1]", "cpu1.cpuwait", 1},
    {34, "zrk_tqb2.initsvtor[1]", "cpu1.initsvtor", 1},
    {35, "zrk_tqb2.po_reset_pulsed[1]", "cpu1.poreset", 1},
    {36, "zrk_tqb2.warm_reset_pulsed", "cpu1.sysreset", 1},
    {37, "cpu0.idau", "idau.qfxbus_s", 1},
    {38, "idau.invalidate_region", "cpu0.idau_invalidate_region", 1},
    {39, "cpu1.idau", "idau.qfxbus_s", 1},
    {40, "idau.invalidate_region", "cpu1.idau_invalidate_region", 1},
    {41, "zrk_tqb2.idau", "idau.qfxbus_s", 1},
    {42, "idau.invalidate_region", "zrk_tqb2.idau_invalidate_region", 1},
    {43, "zrk_tqb2.vsi_intr[i]", "cpu0.irq[224+i]", 8},
    {44, "zrk_tqb2.vsi_m[i]", "cpu_busdecoder.qfxbus_s", 8},
    {45, "zrk_tqb2.vsocket_m", "cpu_busdecoder.qfxbus_s", 1},
};
// clang-format on

struct TabledWindow {
    // Both bounds are inclusive: 0x10000000 to 0x10FFFFFF is 16 MiB.
    uint64_t low;
    uint64_t high;
    const char* to;
};

// The order is part of the expectation. The window to the board spans the whole 32-bit space and
// comes first; the four to cpu0 lie inside it and come later.
const TabledWindow kTabledWindows[] = {
    {0x00000000, 0xFFFFFFFF, "zrk_tqb2.qfxbus"}, {0x00000000, 0x00FFFFFF, "cpu0.ahbs"},
    {0x10000000, 0x10FFFFFF, "cpu0.ahbs"},       {0x20000000, 0x20FFFFFF, "cpu0.ahbs"},
    {0x30000000, 0x30FFFFFF, "cpu0.ahbs"},
};

// Turns an end into the notation of the tables. A whole port gives "cpu0.ticks", a fixed element
// "zrk_tqb2.lockup[0]", a looped end "cpu0.irq[i]", and a looped end starting at 224
// "cpu0.irq[224+i]".
std::string endText(const gen::WiringEnd& end) {
    std::string text = std::string(end.instance) + "." + end.port;
    // Looped ends are handled first because their `element` is a starting offset, not a fixed
    // index; an offset of 0 is left out of the text.
    if (end.looped) return text + "[" + (end.element ? std::to_string(end.element) + "+" : "") + "i]";
    // Element 0 is a real element, so a whole port is told by its own marker and not by zero.
    if (end.element != gen::kWholePort) text += "[" + std::to_string(end.element) + "]";
    return text;
}

TEST(TopWiringRows, LinksFollowTheTableOfConnections) {
    // 45 links and 5 windows make 50 rows. The check is fatal because the loops of this test index
    // the rows by the sizes of the expected tables.
    ASSERT_EQ(std::size(gen::top::kWiringRows), std::size(kTabledLinks) + std::size(kTabledWindows));
    for (const TabledRow& tabled : kTabledLinks) {
        // Numbers start at 1 and indices at 0: link 45 is kWiringRows[44].
        const gen::WiringRow& row = gen::top::kWiringRows[tabled.number - 1];
        SCOPED_TRACE(tabled.number);
        // A window among the links would mean that the numbering has shifted, so the test stops
        // before comparing ends.
        ASSERT_FALSE(row.isWindow());
        EXPECT_EQ(endText(row.from), tabled.from);
        EXPECT_EQ(endText(row.to), tabled.to);
        EXPECT_EQ(row.runs, tabled.runs);
    }
}

TEST(TopWiringRows, WindowsOfTheDecoderFollowInOrderEachMappedOntoItself) {
    for (size_t w = 0; w < std::size(kTabledWindows); ++w) {
        // The windows start straight after the links, so the first is at index 45 and the last at
        // 49.
        const gen::WiringRow& row = gen::top::kWiringRows[std::size(kTabledLinks) + w];
        SCOPED_TRACE(w + 1);
        ASSERT_TRUE(row.isWindow());
        EXPECT_STREQ(row.window.decoder, "cpu_busdecoder");
        EXPECT_EQ(row.window.low, kTabledWindows[w].low);
        EXPECT_EQ(row.window.high, kTabledWindows[w].high);
        // Equal source and target ranges mean that the decoder passes addresses on unchanged:
        // 0x10800000 reaches cpu0 as 0x10800000.
        EXPECT_EQ(row.window.targetLow, kTabledWindows[w].low);
        EXPECT_EQ(row.window.targetHigh, kTabledWindows[w].high);
        EXPECT_EQ(endText(row.to), kTabledWindows[w].to);
    }
}

TEST(TopWiringRows, TheStepsRunEveryRowOnceInOrder) {
    // The number of the row that is due next. Each step has to start exactly there, which rules
    // out gaps, overlaps and a changed order.
    uint32_t next = 1;
    for (const gen::WiringStep& step : gen::top::kWiringSteps) {
        EXPECT_EQ(step.firstRow, next);
        // A step holds at least one row; an empty one would otherwise let `next` stand still or go
        // back.
        EXPECT_GE(step.lastRow, step.firstRow);
        next = step.lastRow + 1;
    }
    // After the last step `next` is one past the last row, 51 for 50 rows; a smaller value would
    // mean rows that no step runs.
    EXPECT_EQ(next, std::size(gen::top::kWiringRows) + 1);
    EXPECT_EQ(std::size(gen::top::kWiringSteps), 7u);
}

}  // namespace
