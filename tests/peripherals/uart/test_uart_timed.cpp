// The UART in simulated time at 25 MHz, its baud divisor 16 after reset, so
// one character period is 6.4 us: when characters move, what each enable
// starts, and the register scripts of its edge cases, each script on a UART
// of its own (one simulation per test case).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/peripherals/rig/script_check.h"
#include "tests/peripherals/uart/uart_bench.h"

namespace {

using loom::SignalState;
using namespace uart_test;

// Plays register scripts against a running UART and checks what reaches the terminal, and when.
// `runScript` starts the bench, launches the script on a simulation thread and runs the simulation
// for a fixed time; inside the script, waits place each access before or after a character tick.
// Checks within the script look at registers and interrupt lines at that moment, while those after
// the run look at the terminal's record. The edge cases share one table and become one
// parameterised test each.
enum Control : uint32_t {
    TX_EN = 0x01,
    RX_EN = 0x02,
    TX_INT_EN = 0x04,
    RX_INT_EN = 0x08,
    TX_OVR_INT_EN = 0x10,
    RX_OVR_INT_EN = 0x20,
};

// Runs `script` on a simulation thread of a started bench and checks that it
// reached its end.
void runScript(UartBench& uart, const std::function<void()>& script, double untilUs) {
    // A script whose waits add up to more than `untilUs` would be cut off and its remaining checks
    // skipped; the flag turns that into a failure.
    bool done = false;
    uart.start();
    zrk_test::atStart([&] {
        script();
        done = true;
    });
    zrk_test::runFor(sc_core::sc_time(untilUs, sc_core::SC_US));
    EXPECT_TRUE(done);
}

std::vector<uint64_t> receivedTimes(const FakeTerminal& terminal) {
    std::vector<uint64_t> times;
    for (const auto& sent : terminal.received) times.push_back(sent.first);
    return times;
}

// Ticks keep their own rhythm once started. A is written at 0 and leaves at 6.4 us; B is written
// at 7 us and leaves at the tick at 12.8 us, not a full period after its write.
TEST(UartTimed, ACharacterLeavesAtTheNextTickAndTicksComeEveryPeriod) {
    UartBench uart;
    runScript(
        uart,
        [&] {
            uart.write("transmit enable", CTRL, TX_EN);
            uart.write("A", DATA, 'A');
            waitFor(7);
            uart.write("B", DATA, 'B');
            waitFor(13);
            // The condition is folded into a number because `check` compares an expected value
            // with an actual one: 0 means that both characters have arrived by 20 us.
            periph_rig::check("held byte gone", 0, uart.terminal.received.size() == 2 ? 0 : 1);
        },
        30);
    EXPECT_EQ(uart.terminal.text(), "AB");
    EXPECT_EQ(receivedTimes(uart.terminal),
              (std::vector<uint64_t>{microseconds(kPeriodUs), microseconds(2 * kPeriodUs)}));
}

TEST(UartTimed, NothingMovesWhileBothEnablesAreClearAndReceiveAloneSends) {
    UartBench uart;
    runScript(
        uart,
        [&] {
            uart.write("C with both enables clear", DATA, 'C');
            waitFor(100);
            uart.expect("still held", STATE, 0x1);
            uart.write("receive enable only", CTRL, RX_EN);
            // The extra 0.1 us puts the read just after the tick, so it sees the tick's effect.
            waitFor(kPeriodUs + 0.1);
            uart.expect("sent", STATE, 0x0);
            uart.write("both cleared again", CTRL, 0);
            uart.write("D", DATA, 'D');
            waitFor(100);
        },
        250);
    ASSERT_EQ(uart.terminal.text(), "C");
    // The period counts from the enabling write at 100 us, so C leaves at 106.4 us. Both enables
    // are cleared at 106.5 us, before a second tick, which is why D stays held and the terminal is
    // asked only once.
    EXPECT_EQ(uart.terminal.received[0].first, microseconds(100 + kPeriodUs));
    EXPECT_EQ(uart.terminal.asked, 1u) << "one receive period";
}

TEST(UartTimed, ADivisorWriteChangesThePeriodAndZeroStopsEverything) {
    UartBench uart;
    runScript(
        uart,
        [&] {
            // Doubling the divisor from 16 to 32 makes a period 320 clock cycles instead of 160,
            // which is 12.8 us at 25 MHz. A therefore leaves at 12.8 us.
            uart.write("divisor 32", BAUDDIV, 32);
            uart.write("transmit enable", CTRL, TX_EN);
            uart.write("A", DATA, 'A');
            waitFor(2 * kPeriodUs + 0.1);
            // Transmit stays enabled here, so the zero divisor alone keeps B from leaving during
            // the next 200 us.
            uart.write("divisor 0", BAUDDIV, 0);
            uart.write("B", DATA, 'B');
            waitFor(200);
        },
        250);
    EXPECT_EQ(uart.terminal.text(), "A");
    EXPECT_EQ(uart.terminal.received[0].first, microseconds(2 * kPeriodUs));
}

TEST(UartTimed, WithoutATerminalNoCharacterArrives) {
    UartBench uart({}, false);
    runScript(
        uart,
        [&] {
            uart.write("receive with interrupt", CTRL, RX_EN | RX_INT_EN);
            waitFor(1000 * kPeriodUs);
            uart.expect("receive buffer still empty", STATE, 0);
            uart.expect("no interrupt", INT, 0);
        },
        1000 * kPeriodUs + 10);
    // The register reads only show the state at the end; the empty change list shows that the line
    // did not pulse in between.
    EXPECT_TRUE(uart.line(RX).changes.empty());
}

// An edge case: the parameters of its UART and the script, run from time 0.
struct EdgeCase {
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char* name;
    loom::Params params;
    std::function<void(UartBench&)> script;
};

// Each call ends 0.1 us later relative to the ticks, so two calls in a row end 0.2 us after one.
// That is harmless while the sum stays far below a period of 6.4 us.
void waitPeriods(int periods) {
    waitFor(periods * kPeriodUs + 0.1);
}

// In these scripts a line level is compared as a number: 0 is asserted and 1 is released.
const EdgeCase kEdgeCases[] = {
    {"DoubleWriteSendsOnlyTheSecond",
     {},
     [](UartBench& uart) {
         uart.write("interrupts and transmit", CTRL, TX_EN | TX_OVR_INT_EN);
         uart.write("first", DATA, 'x');
         uart.write("second", DATA, 'y');
         uart.expect("full and overrun", STATE, 0x5);
         periph_rig::check("txOvrInt asserted", 0, static_cast<uint64_t>(uart.line(TX_OVR).level()));
         // Two periods leave time for both characters, so a count of one proves that the first was
         // overwritten and not merely delayed.
         waitPeriods(2);
         periph_rig::check("one character", 1, uart.terminal.received.size());
         periph_rig::check("the second", 'y', uart.terminal.received[0].second);
         uart.expect("overrun kept", STATE, 0x4);
     }},
    {"TransmitInterruptStaysUntilClearedThroughTheInterruptRegister",
     {},
     [](UartBench& uart) {
         uart.write("transmit with interrupt", CTRL, TX_EN | TX_INT_EN);
         uart.write("a", DATA, 'a');
         waitPeriods(1);
         uart.expect("transmit interrupt", INT, 0x1);
         uart.write("b", DATA, 'b');
         periph_rig::check("writing data lowers nothing", 0, static_cast<uint64_t>(uart.line(TX).level()));
         // The status register accepts clears of overruns only; the transmit interrupt needs a
         // write to the interrupt register. No wait follows, so the clear is checked before the
         // next tick can send b and raise the line again.
         uart.write("status clear of 0x1 is no overrun", STATE, 0x1);
         periph_rig::check("still asserted", 0, static_cast<uint64_t>(uart.line(TX).level()));
         uart.write("clear", INT, 0x1);
         periph_rig::check("lowered", 1, static_cast<uint64_t>(uart.line(TX).level()));
     }},
    {"ReadingDataLeavesTheReceiveInterrupt",
     {},
     [](UartBench& uart) {
         uart.terminal.type("q");
         uart.write("receive with interrupt", CTRL, RX_EN | RX_INT_EN);
         waitPeriods(1);
         uart.expect("receive buffer full", STATE, 0x2);
         // The byte at 0x001 lies in the upper, zero part of the data word, yet reading it counts
         // as a data read and drops the full bit. The character itself stays readable, so the next
         // data read still returns q.
         uart.cpu.readChecked("byte at 0x001", {0x001, 1}, 0);
         uart.expect("the byte read cleared it", STATE, 0x0);
         uart.expect("data", DATA, 'q');
         uart.expect("interrupt kept", INT, 0x2);
         uart.terminal.type("r");
         waitPeriods(1);
         uart.expect("full again", STATE, 0x2);
         periph_rig::check("a debugger's read without side effects shows the data", 'r',
                           uart.dut.debugView().peekRegister("QWELL_UART_Data"));
         uart.expect("and leaves it pending", STATE, 0x2);
         periph_rig::check("a debugger reads the data", 'r',
                           uart.dut.debugView().readRegister("QWELL_UART_Data"));
         uart.expect("and empties the buffer", STATE, 0x0);
         periph_rig::check("rxInt kept", 0, static_cast<uint64_t>(uart.line(RX).level()));
         uart.write("clear", INT, 0x2);
         periph_rig::check("rxInt lowered", 1, static_cast<uint64_t>(uart.line(RX).level()));
     }},
    {"ModeZeroOverrunsAndGoesOn",
     {{"rx_overrun_mode", "0"}},
     [](UartBench& uart) {
         uart.terminal.type("abc");
         uart.write("receive with overrun interrupt", CTRL, RX_EN | RX_OVR_INT_EN);
         waitPeriods(3);
         // a fills the buffer at the first tick, then b and c each replace what was there. Status
         // 0xA is full (0x2) plus receive overrun (0x8).
         uart.expect("full and overrun", STATE, 0xA);
         uart.expect("the last one", DATA, 'c');
         periph_rig::check("rxOvrInt", 0, static_cast<uint64_t>(uart.line(RX_OVR).level()));
         uart.write("clear the overrun", STATE, 0x8);
         uart.expect("overrun gone", STATE, 0x0);
         uart.expect("interrupt gone", INT, 0x0);
         periph_rig::check("rxOvrInt lowered", 1, static_cast<uint64_t>(uart.line(RX_OVR).level()));
     }},
    {"ModeOneHoldsTheCharacterAtItsSource",
     {{"rx_overrun_mode", "1"}},
     [](UartBench& uart) {
         uart.terminal.type("ab");
         uart.write("receive", CTRL, RX_EN);
         waitPeriods(3);
         // a is taken at 6.4 us; the ticks at 12.8 and 19.2 us find the buffer full and leave b
         // with the terminal. Reading a at 19.3 us frees the buffer for the tick at 25.6 us.
         periph_rig::check("asked once", 1, uart.terminal.asked);
         uart.expect("first", DATA, 'a');
         waitPeriods(1);
         uart.expect("second at the next tick", DATA, 'b');
         uart.expect("no overrun, and the read emptied the buffer", STATE, 0x0);
     }},
    {"ModeTwoStopsAfterOneOverrun",
     {{"rx_overrun_mode", "2"}},
     [](UartBench& uart) {
         uart.terminal.type("abc");
         uart.write("receive", CTRL, RX_EN);
         waitPeriods(4);
         uart.expect("overrun", STATE, 0xA);
         // a and b are taken at the first two ticks and b overruns; the next two ticks ask for
         // nothing while the overrun is pending. Clearing it is enough to resume, although the
         // buffer has not been read.
         periph_rig::check("c stays with the terminal", 2, uart.terminal.asked);
         uart.write("clear the overrun", INT, 0x8);
         waitPeriods(1);
         uart.expect("c", DATA, 'c');
     }},
};

class UartEdgeCase : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(UartEdgeCase, Script) {
    UartBench uart(GetParam().params);
    // The limit of 100 us is about 15 periods; the longest script in the table waits for five.
    runScript(
        uart, [&] { GetParam().script(uart); }, 100);
}

INSTANTIATE_TEST_SUITE_P(Uart, UartEdgeCase, ::testing::ValuesIn(kEdgeCases),
                         [](const ::testing::TestParamInfo<EdgeCase>& info) { return info.param.name; });

}  // namespace
