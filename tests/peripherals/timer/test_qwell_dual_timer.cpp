// The dual timer through its bus port at 25 MHz (a cycle every 40 ns); one
// simulation per test case.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "framework/clock/clock_ports.h"
#include "peripherals/timer/timer_factories.h"
#include "tests/support/sc_harness.h"
#include "timer_bench.h"

namespace timer_test {
namespace {

// That is 25 cycles a microsecond: a load of 100 lasts 4 us and a load of 1000 lasts 40 us.
constexpr uint64_t kDualTimerClockHz = 25'000'000;

// Timer 1's registers; timer 2's lie 0x20 above.
enum : uint64_t {
    Load = 0x00,
    Value = 0x04,
    Control = 0x08,
    // Reading gives 0xFF and clears nothing. A write clears this timer's interrupt, even when the
    // value written is 0.
    IntClr = 0x0C,
    RIS = 0x10,
    MIS = 0x14,
    // A write also shows up in Load but leaves the running count alone until its next reload; a
    // write of Load restarts the count.
    BGLoad = 0x18
};
constexpr uint64_t kTimer2 = 0x20;

// Enable, periodic, interrupt enable, 32-bit wrap.
constexpr uint32_t kRunPeriodic = 0xE2;

// Unlike the single timer's bench, this one starts itself in the constructor, because the rate
// control has to be connected first. The cases therefore go straight to their scripts and do not
// call start.
struct DualTimerUnderTest : TimerBench {
    DualTimerUnderTest()
        : TimerBench(kDualTimerClockHz, ZRK_TQB2_Tessel_Z44_UVO_NMS::create_QWELL_DualTimer_factory(),
                     {"clock", {"irq_out0", "irq_out1"}, "qfxbus"}) {
        // Index 1 is the rate of timer 2; timer 1 keeps the full rate, as the halving case shows.
        dut.port("timer_en[1]")->connectTo(&rate1);
        start();
    }

    loom::ClockRateControl rate1;
};

// The decode of the window, in order: each write's effect is read back.
const RegisterStep kDualDecode[] = {
    {"Timer1Control after reset", kRead, Control, 4, 0x20},
    {"Timer1Value after reset", kRead, Value, 4, 0xFFFFFFFF},
    {"Timer2Control after reset", kRead, kTimer2 + Control, 4, 0x20},
    {"Timer2Value after reset", kRead, kTimer2 + Value, 4, 0xFFFFFFFF},
    {"Timer1Load after reset", kRead, Load, 4, 0},
    {"Timer1RIS after reset", kRead, RIS, 4, 0},
    {"Timer1MIS after reset", kRead, MIS, 4, 0},
    {"Timer1IntClr reads 0xFF", kRead, IntClr, 4, 0xFF},
    {"byte at 0xFE0", kRead, 0xFE0, 1, 0x23},
    {"byte at 0xFE1", kRead, 0xFE1, 1, 0},
    {"halfword at 0xFE2", kRead, 0xFE2, 2, 0},
    {"PIDR2 at 0xFE8", kRead, 0xFE8, 4, 0x1A},
    {"halfword at 0x01", kRead, 0x01, 2, 0, kAbort},
    {"halfword write at 0x00", kWrite, Load, 2, 0x1234, kAbort},
    {"Timer1Load after the refused write", kRead, Load, 4, 0},
    {"write at 0x1C", kWrite, 0x1C, 4, 0xFFFFFFFF},
    {"write at 0x3C", kWrite, 0x3C, 4, 0xFFFFFFFF},
    {"write at 0x40", kWrite, 0x40, 4, 0xFFFFFFFF},
    {"0x1C", kRead, 0x1C, 4, 0},
    {"0x3C", kRead, 0x3C, 4, 0},
    {"0x40", kRead, 0x40, 4, 0},
    {"Timer1Load write", kWrite, Load, 4, 0x12345678},
    {"Timer1BGLoad is the load", kRead, BGLoad, 4, 0x12345678},
    {"Timer1Control write of every bit", kWrite, Control, 4, 0xFFFFFFFF},
    {"bit 4 and bits 31:8 read 0", kRead, Control, 4, 0xEF},
    {"Timer2Load untouched", kRead, kTimer2 + Load, 4, 0},
};

// The table depends on its order: reset values are read before anything is written, refused and
// ignored writes are followed by reads that must still give 0, and Timer2Load comes last to show
// that timer 1's writes did not reach timer 2.
TEST(QwellDualTimer, RegisterWindowDecodesAsDocumented) {
    DualTimerUnderTest timers;
    zrk_test::atStart([&] { runSteps(timers.bus(), kDualDecode); });
    zrk_test::runFor(sc_core::sc_time(1, sc_core::SC_US));
}

// Timer 1 reaches zero at 4 and 8 us, timer 2 at 10 us. At 11 us both statuses are set, so a clear
// that reached across would be seen in Timer2RIS.
TEST(QwellDualTimer, EachTimerInterruptsOnItsOwnOutputAndIntClrClearsOnlyItsOwn) {
    DualTimerUnderTest timers;
    zrk_test::atStart([&] {
        timers.write("timer 1 load of 4 us", Load, 100);
        timers.write("timer 2 load of 10 us", kTimer2 + Load, 250);
        timers.write("timer 1 run", Control, kRunPeriodic);
        timers.write("timer 2 run", kTimer2 + Control, kRunPeriodic);
        waitUntil(11);
        // Reading the clear register comes first, so that the status checked next proves the read
        // had no side effect.
        timers.expect("Timer1IntClr read", IntClr, 0xFF);
        timers.expect("Timer1RIS after the IntClr read", RIS, 1);
        timers.expect("Timer1MIS", MIS, 1);
        timers.write("Timer1IntClr", IntClr, 0);
        timers.expect("Timer1RIS after clear", RIS, 0);
        timers.expect("Timer2RIS untouched", kTimer2 + RIS, 1);
    });
    // Stops before timer 1's third zero at 12 us.
    zrk_test::runFor(sc_core::sc_time(11.5, sc_core::SC_US));
    // The zero at 8 us finds the line still asserted and is recorded again, so two assertions
    // stand in a row without a release.
    EXPECT_EQ(timers.irqChangesAfterReset(0), (std::vector<Change>{{microseconds(4), Level::Asserted},
                                                                   {microseconds(8), Level::Asserted},
                                                                   {microseconds(11), Level::Released}}));
    EXPECT_EQ(timers.irqChangesAfterReset(1), assertedAt({10}));
}

TEST(QwellDualTimer, BackgroundLoadWaitsForTheReloadWhileALoadRestarts) {
    DualTimerUnderTest timers;
    zrk_test::atStart([&] {
        timers.write("load", kTimer2 + Load, 1000);
        timers.write("run", kTimer2 + Control, kRunPeriodic);
        waitUntil(10);
        timers.write("background load", kTimer2 + BGLoad, 5000);
        timers.expect("load after the background load", kTimer2 + Load, 5000);
        // 10 us are 250 cycles, which leaves 1000 - 250 = 750 of the old count although Load
        // already reads 5000.
        timers.expect("value goes on", kTimer2 + Value, 750);
        waitUntil(20);
        timers.write("load", kTimer2 + Load, 3000);
        // Read at the time of the write, so the full new load is expected with no cycle gone.
        timers.expect("value restarted", kTimer2 + Value, 3000);
    });
    zrk_test::runFor(sc_core::sc_time(21, sc_core::SC_US));
}

// Both timers get the same load of 1000. At half rate timer 2 needs 80 us for it, so in 100 us it
// interrupts once while timer 1 does so at 40 and 80 us.
TEST(QwellDualTimer, HalvingTheRateOfTimerTwoLeavesTimerOneAlone) {
    DualTimerUnderTest timers;
    zrk_test::atStart([&] {
        // One half of the clock rate, set before either timer runs so that the whole count is
        // slowed.
        timers.rate1.connector.set(1, 2);
        timers.write("timer 1 load of 40 us", Load, 1000);
        timers.write("timer 2 load of 40 us at full rate", kTimer2 + Load, 1000);
        timers.write("timer 1 run", Control, kRunPeriodic);
        timers.write("timer 2 run", kTimer2 + Control, kRunPeriodic);
    });
    zrk_test::runFor(sc_core::sc_time(100, sc_core::SC_US));
    EXPECT_EQ(timers.irqChangesAfterReset(0), assertedAt({40, 80}));
    EXPECT_EQ(timers.irqChangesAfterReset(1), assertedAt({80}));
}

}  // namespace
}  // namespace timer_test
