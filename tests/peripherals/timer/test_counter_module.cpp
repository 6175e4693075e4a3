// The counter module under a test parent that holds it and calls its
// operations directly, clocked at 1 MHz (one cycle a microsecond) unless a
// case says otherwise; one simulation per test case.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "peripherals/timer/counter_module.h"
#include "peripherals/timer/timer_factories.h"
#include "tests/peripherals/rig/script_check.h"
#include "tests/support/sc_harness.h"
#include "timer_bench.h"

namespace timer_test {
namespace {

using periph_rig::check;
using ZRK_TQB2_Tessel_Z44_UVO_NMS::Component__CounterModule;

// Control words: enable, periodic, interrupt enable, one-shot, 32-bit wrap,
// prescale codes.
constexpr uint32_t kEnable = 0x80;
// With this bit a zero reloads the load value; without it, and without 0x02, the count goes on
// from 0xFFFF, as the free-running case shows.
constexpr uint32_t kPeriodic = 0x40;
// The reset value of the control word is just this bit, so a counter that is merely enabled after
// a reset already interrupts.
constexpr uint32_t kInterruptEnable = 0x20;
// Wins over the periodic bit when both are set: the count stops at the first zero while the enable
// bit stays set.
constexpr uint32_t kOneShot = 0x01;
// Code 3 in bits 3:2. It divides the clock by 256, so a load of 10 lasts 2560 cycles.
constexpr uint32_t kPrescale3 = 0x0C;

// Holds the bench and a typed reference to the component inside it, so that a case can call the
// operations without a bus. At the default 1 MHz a count without prescaling lasts one microsecond,
// which is why loads and the times given to waitUntil can be added directly.
struct CounterParent {
    explicit CounterParent(uint64_t frequencyHz = 1'000'000)
        : bench(frequencyHz, ZRK_TQB2_Tessel_Z44_UVO_NMS::create_CounterModule_factory(),
                {"clk_in", {"intr_out"}}),
          counter(bench.dut.as<Component__CounterModule>()) {}

    // Must stay declared before the reference below: members are initialised in this order, and
    // the reference is taken from the bench's component.
    TimerBench bench;
    Component__CounterModule& counter;
};

// No load is written, so the counter starts with 0. The enable at 10 is itself the zero, and the
// periodic reload must not raise again from a load of 0.
TEST(CounterModule, ZeroLoadInPeriodicModeRaisesOnceAtOnceAndStops) {
    CounterParent parent;
    parent.bench.start();
    // The script waits in simulated time and so makes progress while runFor advances it; the line
    // changes can be judged after runFor has returned.
    zrk_test::atStart([&] {
        waitUntil(10);
        parent.counter.setControl(kEnable | kPeriodic | kInterruptEnable);
        waitUntil(500);
        check("value after the zero", 0, parent.counter.getValue());
        check("raw interrupt", 1, parent.counter.getRawInterrupt());
    });
    // Leaves 990 us after the enable, in which a repeated interrupt would show up as a second
    // entry.
    zrk_test::runFor(sc_core::sc_time(1, sc_core::SC_MS));
    EXPECT_EQ(parent.bench.irqChangesAfterReset(), assertedAt({10}));
}

TEST(CounterModule, FreeRunningReloadsTheSixteenBitWrapAfterEachZero) {
    CounterParent parent;
    parent.bench.start();
    zrk_test::atStart([&] {
        // The first count runs the whole 32-bit load, later ones 0xFFFF.
        waitUntil(10);
        // The load goes in before the enable, so the count starts from 100000 at 10 and ends at
        // 100010.
        parent.counter.setLoadRegister(100000);
        parent.counter.setControl(kEnable | kInterruptEnable);
        waitUntil(100020);
        parent.counter.clearInterrupt();
        // A load of 0 reaches zero at once and goes on with the wrap.
        waitUntil(170000);
        // Clearing comes before the load of 0. The load raises a new interrupt at once, and a
        // clear after it would drop that one; in this order the list shows a release and an
        // assertion, both at 170000.
        parent.counter.clearInterrupt();
        parent.counter.setLoadRegister(0);
        waitUntil(170010);
        parent.counter.clearInterrupt();
    });
    // The next zero would come at 235535 + 65535 = 301070, so 300 ms ends just before it.
    zrk_test::runFor(sc_core::sc_time(300, sc_core::SC_MS));
    // The second zero is 100010 + 65535 = 165545. The load of 0 restarts the series at 170000,
    // which puts the last one at 170000 + 65535 = 235535.
    EXPECT_EQ(parent.bench.irqChangesAfterReset(), (std::vector<Change>{
                                                       {microseconds(100010), Level::Asserted},
                                                       {microseconds(100020), Level::Released},
                                                       {microseconds(165545), Level::Asserted},
                                                       {microseconds(170000), Level::Released},
                                                       {microseconds(170000), Level::Asserted},
                                                       {microseconds(170010), Level::Released},
                                                       {microseconds(235535), Level::Asserted},
                                                   }));
}

// Sets the writes that restart the count against the one that does not. The background load
// changes what the next reload takes, whereas a control or periodic write starts over from the
// current load at once, even when it writes the value already there.
TEST(CounterModule, ControlAndPeriodicRestartTheCountButABackgroundLoadWaitsForTheReload) {
    CounterParent parent;
    parent.bench.start();
    zrk_test::atStart([&] {
        parent.counter.setLoadRegister(1000);
        parent.counter.setControl(kEnable | kPeriodic | kInterruptEnable);
        waitUntil(400);
        check("value at 400", 600, parent.counter.getValue());
        // Written at 400 with 600 counts left. The running count still ends at 1000 and then
        // reloads 5000, hence 4000 at 2000.
        parent.counter.setBackgroundLoad(5000);
        waitUntil(500);
        check("value after the background load", 500, parent.counter.getValue());
        check("background load read back", 5000, parent.counter.getBackgroundLoad());
        waitUntil(2000);
        check("value after the reload", 4000, parent.counter.getValue());
        parent.counter.setControl(kEnable | kPeriodic | kInterruptEnable);
        check("value after the control write", 5000, parent.counter.getValue());
        waitUntil(3000);
        // The control write at 2000 had put the next zero at 7000. This restart at 3000 moves it
        // to 8000, the second time in the expected list.
        parent.counter.setPeriodic(1);
        check("value after the periodic write", 5000, parent.counter.getValue());
    });
    // Ends before the following zero at 13000.
    zrk_test::runFor(sc_core::sc_time(10, sc_core::SC_MS));
    EXPECT_EQ(parent.bench.irqChangesAfterReset(), assertedAt({1000, 8000}));
}

// The raw status follows the zeros whatever the enable bit says, and the masked status is the raw
// one gated by that bit. The line is asserted at a zero, not by the gate opening later.
TEST(CounterModule, WithoutInterruptEnableOnlyTheStatusIsSetAndClearReleasesTheLineAnyway) {
    CounterParent parent;
    parent.bench.start();
    zrk_test::atStart([&] {
        parent.counter.setLoadRegister(100);
        parent.counter.setControl(kEnable | kPeriodic);
        waitUntil(150);
        check("raw interrupt", 1, parent.counter.getRawInterrupt());
        check("masked interrupt", 0, parent.counter.getMaskedInterrupt());
        // Unlike a control write, this leaves the count running: zeros stay at multiples of 100,
        // so the next is at 200 and not at 250.
        parent.counter.setInterruptEnable(1);
        check("masked interrupt once enabled", 1, parent.counter.getMaskedInterrupt());
        waitUntil(250);
        // Disabled first on purpose, so that the clear is exercised with the interrupt off. The
        // line was asserted at 200 and has to be down after the pair, with one release recorded at
        // 250.
        parent.counter.setInterruptEnable(0);
        parent.counter.clearInterrupt();
        check("raw interrupt after clear", 0, parent.counter.getRawInterrupt());
    });
    zrk_test::runFor(sc_core::sc_time(280, sc_core::SC_US));
    // Enabling at 150 does not assert the line before the next zero at 200.
    EXPECT_EQ(
        parent.bench.irqChangesAfterReset(),
        (std::vector<Change>{{microseconds(200), Level::Asserted}, {microseconds(250), Level::Released}}));
}

// A load of 10 lasts 10 * 256 = 2560 cycles. At 1280 cycles 5 counts have gone and 5 are left, and
// a second zero at 5120 lies beyond the 3 ms run.
TEST(CounterModule, PrescaleCodeThreeDividesBy256AndReadsBackThree) {
    CounterParent parent;
    parent.bench.start();
    zrk_test::atStart([&] {
        parent.counter.setLoadRegister(10);
        parent.counter.setControl(kEnable | kPeriodic | kInterruptEnable | kPrescale3);
        check("control word", kEnable | kPeriodic | kInterruptEnable | kPrescale3,
              parent.counter.getControl());
        waitUntil(1280);
        check("value halfway", 5, parent.counter.getValue());
    });
    zrk_test::runFor(sc_core::sc_time(3, sc_core::SC_MS));
    EXPECT_EQ(parent.bench.irqChangesAfterReset(), assertedAt({2560}));
}

// A plain periodic count would reload at 100 and interrupt again at 200 and 300. Here the value
// stays 0 and a single assertion is expected in the whole millisecond.
TEST(CounterModule, OneShotStopsAtZeroStillEnabledAndReadsZero) {
    CounterParent parent;
    parent.bench.start();
    zrk_test::atStart([&] {
        parent.counter.setLoadRegister(100);
        parent.counter.setControl(kEnable | kPeriodic | kInterruptEnable | kOneShot);
        waitUntil(300);
        check("value after the zero", 0, parent.counter.getValue());
        check("still enabled", 1, parent.counter.getEnabled());
    });
    zrk_test::runFor(sc_core::sc_time(1, sc_core::SC_MS));
    EXPECT_EQ(parent.bench.irqChangesAfterReset(), assertedAt({100}));
}

// 0xFFFFFFFF counts of 256 cycles run as 256 settings of the clock timer, at
// 100 MHz (a cycle every 10 ns); the interrupt comes only at the end.
TEST(CounterModule, AFullLoadDividedBy256StaysExactAcrossClockTimerSettings) {
    constexpr uint64_t kHz = 100'000'000;
    // The cast comes before the shift because a 32-bit shift would lose the top eight bits. The
    // product is 1099511627520 cycles, about 10995.1 s at 10 ns each.
    constexpr uint64_t kTotalCycles = uint64_t{0xFFFFFFFF} << 8;
    CounterParent parent(kHz);
    parent.bench.start();
    zrk_test::atStart([&] {
        parent.counter.setLoadRegister(0xFFFFFFFF);
        parent.counter.setControl(kEnable | kPeriodic | kInterruptEnable | kPrescale3);
        uint64_t elapsed = 0;
        // The checkpoints sit around multiples of 2^32 cycles and one count before the end. The
        // shift rounds a part count down: at 200 * 2^32 + 17 the expected value is 0x37FFFFFE, and
        // 256 cycles before the end it is 1.
        for (uint64_t at : {uint64_t{0xFFFFFFFF}, uint64_t{0x100000000} + 3 * 256,
                            uint64_t{0x100000000} * 200 + 17, kTotalCycles - 256}) {
            // The checkpoints are absolute but the wait is relative, so the cycles already passed
            // are taken off.
            parent.bench.clocked.waitCycles(at - elapsed);
            elapsed = at;
            check("value after " + std::to_string(at) + " cycles", (kTotalCycles - at) >> 8,
                  parent.counter.getValue());
            check("no interrupt yet", 0, parent.counter.getRawInterrupt());
        }
    });
    // Long enough for the single zero at about 10995.1 s and far too short for a second one.
    zrk_test::runFor(sc_core::sc_time(11000, sc_core::SC_SEC));
    EXPECT_EQ(parent.bench.irqChangesAfterReset(),
              (std::vector<Change>{{kTotalCycles * zrk_test::ticksOf(10, sc_core::SC_NS), Level::Asserted}}));
}

// The setters run before the bench starts, and the first reset must apply their values instead of
// its defaults. Interrupt enable is never set here: the assertion at 500 relies on its reset
// value.
TEST(CounterModule, EnableAndLoadGivenBeforeTheFirstResetAreReplayedByIt) {
    CounterParent parent;
    parent.counter.setLoadRegister(500);
    parent.counter.setEnabled(true);
    parent.bench.start();
    zrk_test::atStart([&] {
        check("load after reset", 500, parent.counter.getLoad());
        check("enabled after reset", 1, parent.counter.getEnabled());
        check("counting from the load", 500, parent.counter.getValue());
    });
    zrk_test::runFor(sc_core::sc_time(600, sc_core::SC_US));
    EXPECT_EQ(parent.bench.irqChangesAfterReset(), assertedAt({500}));
}

// A load written while disabled becomes the value but does not count down: it still reads 77 after
// 100 us, and the line never changes.
TEST(CounterModule, AfterResetTheValueReadsAllOnesUntilARestartWhileDisabledGivesTheLoad) {
    CounterParent parent;
    parent.bench.start();
    zrk_test::atStart([&] {
        check("value after reset", 0xFFFFFFFF, parent.counter.getValue());
        check("control after reset", kInterruptEnable, parent.counter.getControl());
        parent.counter.setLoadRegister(77);
        waitUntil(100);
        check("value restarted while disabled", 77, parent.counter.getValue());
    });
    zrk_test::runFor(sc_core::sc_time(200, sc_core::SC_US));
    EXPECT_TRUE(parent.bench.irqChangesAfterReset().empty());
}

// A reset at run time leaves the clock timer's count running, but the
// disabled counter reads its own state and neither interrupts nor goes on
// when that count ends.
TEST(CounterModule, AResetWhileCountingLeavesTheDisabledCounterAlone) {
    CounterParent parent;
    parent.bench.start();
    zrk_test::atStart([&] {
        parent.counter.setLoadRegister(100);
        parent.counter.setControl(kEnable | kPeriodic | kInterruptEnable);
        waitUntil(50);
        // The count of 100 would have ended at 100, so the reads at 50 and 150 lie on both sides
        // of it. The reset drives the line to released, and that is recorded although no interrupt
        // came before it.
        parent.bench.dut.drive().reset(0);
        check("value after the reset", 0xFFFFFFFF, parent.counter.getValue());
        waitUntil(150);
        check("value later", 0xFFFFFFFF, parent.counter.getValue());
        // Started again, it counts its own new load.
        parent.counter.setLoadRegister(200);
        parent.counter.setControl(kEnable | kPeriodic | kInterruptEnable);
        waitUntil(250);
        check("value of the new count", 100, parent.counter.getValue());
        // Disabled halfway through the count of 200, whose zero at 350 must therefore not appear.
        parent.counter.setEnabled(false);
    });
    // A full 32-bit count at 1 MHz lasts about 4295 s, so this run also outlasts a count that
    // started from all ones.
    zrk_test::runFor(sc_core::sc_time(4400, sc_core::SC_SEC));
    EXPECT_EQ(parent.bench.irqChangesAfterReset(),
              (std::vector<Change>{{microseconds(50), Level::Released}}));
}

}  // namespace
}  // namespace timer_test
