// The signal router's routing table row by row for every platform type, and
// values forwarded through real ports to the lines the table picks.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>

#include "platform/signal_router_parameters.h"
#include "tests/platform/signal_router_fixture.h"

namespace {

namespace sr = ZRK_TQB2_Tessel_Z44_UVO_NMS::signal_router;
using router_test::Log;
using router_test::makeRouter;

// Table lines are uint8_t values, so -1 can never be mistaken for one of them.
constexpr int kNo = -1;
// The values serve as indices into a list of the router's own constants in the table test, so
// their order must match that list.
enum Arrays { kBoth, kIrq0, kIrq1 };

struct ExpectedRoute {
    const char* input;
    int lines[4];  // for platform types 0 to 3
    Arrays arrays;
};

// The routing as it is specified, one column per platform type.
const ExpectedRoute kExpected[] = {
    {"uart0_rx", {0, 32, 32, 32}, kBoth},
    {"uart0_tx", {1, 33, 33, 33}, kBoth},
    {"uart1_rx", {2, 34, 34, 34}, kBoth},
    {"uart1_tx", {3, 35, 35, 35}, kBoth},
    {"uart2_rx", {4, 36, 36, 36}, kBoth},
    {"uart2_tx", {5, 37, 37, 37}, kBoth},
    {"gpio_0_2", {6, kNo, kNo, kNo}, kBoth},
    {"gpio_1_3", {7, kNo, kNo, kNo}, kBoth},
    {"gpio_0", {kNo, 68, 68, 68}, kBoth},
    {"gpio_1", {kNo, 69, 69, 69}, kBoth},
    {"gpio_2", {kNo, 70, 70, 70}, kBoth},
    {"gpio_3", {17, 71, 71, 71}, kBoth},
    {"uart3_rx", {18, 39, 39, 39}, kBoth},
    {"uart3_tx", {19, 40, 40, 40}, kBoth},
    {"uart4_rx", {20, 41, 41, 41}, kBoth},
    {"uart4_tx", {21, 42, 42, 42}, kBoth},
    {"uart5_rx", {kNo, 124, 124, 124}, kBoth},
    {"uart5_tx", {kNo, 125, 125, 125}, kBoth},
    {"rtc", {kNo, kNo, kNo, kNo}, kBoth},  // line 128 lies past the arrays
    {"timer_0", {8, 3, 3, 3}, kBoth},
    {"timer_1", {9, 4, 4, 4}, kBoth},
    {"dual_timer", {10, 5, 5, 5}, kBoth},
    {"tavi_timer0", {kNo, kNo, kNo, 80}, kBoth},
    {"tavi_timer1", {kNo, kNo, kNo, 81}, kBoth},
    {"tavi_timer2", {kNo, kNo, kNo, 82}, kBoth},
    {"tavi_timer3", {kNo, kNo, kNo, 83}, kBoth},
    {"tavi_timer4", {kNo, kNo, kNo, 84}, kBoth},
    {"tavi_timer5", {kNo, kNo, kNo, 85}, kBoth},
    {"tavi_timer6", {kNo, kNo, kNo, 86}, kBoth},
    {"tavi_timer7", {kNo, kNo, kNo, 87}, kBoth},
    {"lcd", {11, 52, 52, 52}, kBoth},
    {"uart_overflow_combined", {12, 47, 47, 47}, kBoth},
    {"ethernet", {13, 48, 48, 48}, kBoth},
    {"audio_i2s", {14, 49, 49, 49}, kBoth},
    {"touch_screen", {15, 50, 50, 50}, kBoth},
    {"spi_0", {48, 51, 51, 51}, kBoth},
    {"dma_0_err", {kNo, 56, 56, 56}, kBoth},
    {"dma_0_tc", {kNo, 57, 57, 57}, kBoth},
    {"dma_0_combined", {52, 58, 58, 58}, kBoth},
    {"dma_1_err", {kNo, 59, 59, 59}, kBoth},
    {"dma_1_tc", {kNo, 60, 60, 60}, kBoth},
    {"dma_1_combined", {53, 61, 61, 61}, kBoth},
    {"dma_2_err", {kNo, 62, 62, 62}, kBoth},
    {"dma_2_tc", {kNo, 63, 63, 63}, kBoth},
    {"dma_2_combined", {kNo, 64, 64, 64}, kBoth},
    {"dma_3_err", {kNo, 65, 65, 65}, kBoth},
    {"dma_3_tc", {kNo, 66, 66, 66}, kBoth},
    {"dma_3_combined", {kNo, 67, 67, 67}, kBoth},
    {"secure_error", {54, kNo, kNo, kNo}, kBoth},
    {"watchdog_ns_reset_req", {kNo, 0, 0, 0}, kBoth},
    {"watchdog_ns_interrupt", {kNo, 1, 1, 1}, kBoth},
    {"s32k_timer", {kNo, 2, 2, 2}, kBoth},
    {"timer0", {kNo, kNo, 3, 3}, kBoth},
    {"timer1", {kNo, kNo, 4, 4}, kBoth},
    {"timer2", {kNo, kNo, 5, 5}, kBoth},
    {"mhu0_to_cpu0", {kNo, 6, 6, 6}, kIrq0},
    {"mhu0_to_cpu1", {kNo, 6, 6, 6}, kIrq1},
    {"mhu1_to_cpu0", {kNo, 7, 7, 7}, kIrq0},
    {"mhu1_to_cpu1", {kNo, 7, 7, 7}, kIrq1},
    {"sigilbox", {kNo, kNo, 8, 8}, kBoth},
    {"mpc_combined", {kNo, 9, 9, 9}, kBoth},
    {"ppc_combined", {kNo, 10, 10, 10}, kBoth},
    {"msc_combined", {kNo, 11, 11, 11}, kBoth},
    {"bridge_error_combined", {kNo, 12, 12, 12}, kBoth},
    {"mgmt_ppu", {kNo, kNo, 14, 14}, kBoth},
    {"sys_ppu", {kNo, kNo, 15, 15}, kBoth},
    {"cpu0_ppu", {kNo, kNo, 16, 16}, kBoth},
    {"cpu1_ppu", {kNo, kNo, 17, 17}, kBoth},
    {"cpu0dbg_ppu", {kNo, kNo, 18, 18}, kBoth},
    {"cpu1dbg_ppu", {kNo, kNo, 19, 19}, kBoth},
    {"crypt_ppu", {kNo, kNo, 20, 20}, kBoth},
    {"vardel_ppu", {kNo, kNo, 21, 21}, kBoth},
    {"ram0_ppu", {kNo, kNo, 22, 22}, kBoth},
    {"ram1_ppu", {kNo, kNo, 23, 23}, kBoth},
    {"ram2_ppu", {kNo, kNo, 24, 24}, kBoth},
    {"ram3_ppu", {kNo, kNo, 25, 25}, kBoth},
    {"timer3", {kNo, kNo, 27, 27}, kBoth},
    {"dmac_irq0", {32, kNo, kNo, kNo}, kBoth},
    {"dmac_irq1", {33, kNo, kNo, kNo}, kBoth},
    {"dmac_irq2", {34, kNo, kNo, kNo}, kBoth},
    {"dmac_irq3", {35, kNo, kNo, kNo}, kBoth},
    {"dmac_irq4", {36, kNo, kNo, kNo}, kBoth},
    {"dmac_irq5", {37, kNo, kNo, kNo}, kBoth},
    {"dmac_irq6", {38, kNo, kNo, kNo}, kBoth},
    {"dmac_irq7", {39, kNo, kNo, kNo}, kBoth},
    {"dmac_trig_out_req0", {40, kNo, kNo, kNo}, kBoth},
};

// Widens the table's byte to an int and turns its marker for "not routed" into kNo, so the result
// compares directly with an expected column.
int lineFor(const sr::Routing& routing, int32_t type) {
    const uint8_t line = sr::lineOf(routing, type);
    return line == sr::kNotRouted ? kNo : line;
}

// Rows are compared by index, so this fixes their order as well as their content. The order
// matters because the input ports are numbered by it.
TEST(SignalRouterTable, EveryRowRoutesAsSpecifiedForEveryPlatformType) {
    // The loop below indexes kExpected up to kInputCount, so the test must stop here if the sizes
    // differ, or it would read past the shorter table.
    ASSERT_EQ(sr::kInputCount, std::size(kExpected));
    for (size_t i = 0; i < sr::kInputCount; ++i) {
        const ExpectedRoute& expected = kExpected[i];
        const sr::SignalRoute& row = sr::kRoutes[i];
        EXPECT_STREQ(row.input, expected.input) << i;
        // Listed in the order of the Arrays enum, so that the expected value can pick its
        // counterpart by index.
        const sr::RouteArrays arrays[] = {sr::kBothArrays, sr::kIrq0Only, sr::kIrq1Only};
        EXPECT_EQ(row.routing.arrays, arrays[expected.arrays]) << expected.input;
        for (int32_t type = 0; type < 4; ++type)
            EXPECT_EQ(lineFor(row.routing, type), expected.lines[type]) << expected.input << " type " << type;
        // Values outside 0..3 route like their side of the comparison.
        EXPECT_EQ(lineFor(row.routing, 5), expected.lines[2]) << expected.input << " type 5";
        EXPECT_EQ(lineFor(row.routing, -1), expected.lines[1]) << expected.input << " type -1";
        EXPECT_EQ(lineFor(row.routing, INT32_MIN), expected.lines[1]) << expected.input;
        EXPECT_EQ(lineFor(row.routing, INT32_MAX), expected.lines[2]) << expected.input;
    }
}

// A routing holds two candidate lines, one for each outcome of its comparison. Checking both
// directly covers every type without evaluating any.
TEST(SignalRouterTable, RtcIsDroppedAndEveryOtherLineLiesInTheArrays) {
    for (const sr::SignalRoute& row : sr::kRoutes) {
        const bool rtc = std::strcmp(row.input, "rtc") == 0;
        for (uint8_t line : {row.routing.lineIfTrue, row.routing.lineIfFalse}) {
            if (rtc) {
                EXPECT_EQ(line, sr::kNotRouted);
            } else if (line != sr::kNotRouted) {
                // The line is used as an index into the interrupt arrays, so a value of kLineCount
                // or more would reach past their end.
                EXPECT_LT(line, sr::kLineCount) << row.input;
            }
        }
    }
}

// The type is text because it passes through the construction parameters, which also lets a row
// try "7" or "-4". The log holds the expected calls in order as "array[line]=value", and an empty
// one means that no line is called.
struct ForwardCase {
    const char* platformType;
    const char* input;
    Log calls;
};

TEST(SignalRouterForwarding, ValuesReachTheLinesOfTheirRouteOnly) {
    const ForwardCase cases[] = {
        {"0", "uart0_rx", {"IRQ0[0]=0", "IRQ1[0]=0"}},
        {"1", "uart0_rx", {"IRQ0[32]=0", "IRQ1[32]=0"}},
        {"2", "uart0_rx", {"IRQ0[32]=0", "IRQ1[32]=0"}},
        {"3", "uart0_rx", {"IRQ0[32]=0", "IRQ1[32]=0"}},
        {"0", "secure_error", {"IRQ0[54]=0", "IRQ1[54]=0"}},
        {"1", "secure_error", {}},
        {"3", "secure_error", {}},
        {"0", "watchdog_ns_reset_req", {}},
        {"2", "watchdog_ns_reset_req", {"IRQ0[0]=0", "IRQ1[0]=0"}},
        {"2", "mhu0_to_cpu1", {"IRQ1[6]=0"}},
        {"1", "mhu1_to_cpu0", {"IRQ0[7]=0"}},
        {"3", "tavi_timer0", {"IRQ0[80]=0", "IRQ1[80]=0"}},
        {"2", "tavi_timer0", {}},
        {"1", "timer0", {}},
        {"2", "timer0", {"IRQ0[3]=0", "IRQ1[3]=0"}},
        {"2", "timer_0", {"IRQ0[3]=0", "IRQ1[3]=0"}},
        {"7", "tavi_timer7", {"IRQ0[87]=0", "IRQ1[87]=0"}},  // clamped to 3
        {"-4", "gpio_0_2", {"IRQ0[6]=0", "IRQ1[6]=0"}},      // clamped to 0
        {"1", "rtc", {}},
        {"3", "dmac_trig_out_req0", {}},
    };
    for (const ForwardCase& c : cases) {
        auto router = makeRouter({{"platform_type", c.platformType}});
        router_test::LineRecorder lines;
        // The recorder is attached to all lines before the value is sent, so a call on a wrong
        // line shows up as an extra entry.
        lines.watchAll(*router);
        // Zero is sent on purpose: it has to be forwarded like any other value and not be taken
        // for "nothing to report".
        router_test::send(*router, c.input, 0);
        EXPECT_EQ(lines.log, c.calls) << c.input << " with platform type " << c.platformType;
    }
}

TEST(SignalRouterForwarding, ValuesPassUnchangedAndInOrder) {
    auto router = makeRouter();
    router_test::LineRecorder lines;
    lines.watchAll(*router);
    router_test::send(*router, "ethernet", 0);
    router_test::send(*router, "ethernet", 1);
    router_test::send(*router, "ethernet", 7);
    EXPECT_EQ(lines.log,
              (Log{"IRQ0[13]=0", "IRQ1[13]=0", "IRQ0[13]=1", "IRQ1[13]=1", "IRQ0[13]=7", "IRQ1[13]=7"}));
}

TEST(SignalRouterForwarding, AnUnboundLineIsSkipped) {
    auto router = makeRouter({{"platform_type", "1"}});
    router_test::LineRecorder lines;
    lines.watch(*router, 1, 32);
    router_test::send(*router, "uart0_rx", 0);
    EXPECT_EQ(lines.log, (Log{"IRQ1[32]=0"}));
}

// A successful first call must not leave behind a stored target that is used after the receiver
// has gone.
TEST(SignalRouterForwarding, ALineUnboundAfterACallIsSkippedFromThen) {
    auto router = makeRouter({{"platform_type", "2"}});
    router_test::LineRecorder kept;
    kept.watch(*router, 1, 32);
    {
        // This recorder lives only in the inner block, so its line is unbound at the closing brace
        // while the other recorder stays attached.
        router_test::LineRecorder gone;
        gone.watch(*router, 0, 32);
        router_test::send(*router, "uart0_rx", 0);
        EXPECT_EQ(gone.log, (Log{"IRQ0[32]=0"}));
    }
    // Only IRQ1[32] is still bound, so the value 1 arrives there after the earlier 0.
    router_test::send(*router, "uart0_rx", 1);
    EXPECT_EQ(kept.log, (Log{"IRQ1[32]=0", "IRQ1[32]=1"}));
}

TEST(SignalRouterForwarding, ThePlatformTypeIsReadAtEveryCall) {
    auto router = makeRouter();
    router_test::LineRecorder lines;
    lines.watchAll(*router);
    const uint64_t tavi = 3;
    // Without this write nothing would be forwarded, so the test stops here if it is refused.
    ASSERT_EQ(router->parameter_write_func(sr::kPlatformTypeId, &tavi), 0u);
    router_test::send(*router, "tavi_timer1", 0);
    EXPECT_EQ(lines.log, (Log{"IRQ0[81]=0", "IRQ1[81]=0"}));
}

}  // namespace
