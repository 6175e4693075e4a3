// The single timer through its bus port at 25 MHz (a cycle every 40 ns); one
// simulation per test case.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "peripherals/timer/timer_factories.h"
#include "tests/peripherals/rig/script_check.h"
#include "tests/support/sc_harness.h"
#include "timer_bench.h"

namespace timer_test {
namespace {

// That is 25 cycles a microsecond, so a reload of 1000 lasts 40 us and one of 100 lasts 4 us.
constexpr uint64_t kClockHz = 25'000'000;

// Two of these do more than store a value: a write of TimerValue also sets the reload, and
// TimerStatusIntClr reads as the raw status but clears it when 1 is written.
enum : uint64_t { TimerControl = 0x0, TimerValue = 0x4, TimerReload = 0x8, TimerStatusIntClr = 0xC };

// Leaves start to the cases, because the debugger case has to configure the component before the
// bench starts.
struct TimerUnderTest : TimerBench {
    TimerUnderTest()
        : TimerBench(kClockHz, ZRK_TQB2_Tessel_Z44_UVO_NMS::create_QWELL_Timer_factory(),
                     {"clock", {"irq_out"}, "qfxbus"}) {}
};

// The decode of the window, in order: each write's effect is read back.
const RegisterStep kDecode[] = {
    {"TimerControl after reset", kRead, TimerControl, 4, 0},
    {"TimerValue after reset", kRead, TimerValue, 4, 0},
    {"TimerReload after reset", kRead, TimerReload, 4, 0},
    {"TimerStatusIntClr after reset", kRead, TimerStatusIntClr, 4, 0},
    {"reload", kWrite, TimerReload, 4, 0x12345678},
    {"disabled value reads the reload", kRead, TimerValue, 4, 0x12345678},
    {"byte at 0x001 is TimerControl bits 15:8", kRead, 0x001, 1, 0},
    {"halfword at 0x006 is the value's bits 31:16", kRead, 0x006, 2, 0x1234},
    {"halfword at 0x001", kRead, 0x001, 2, 0, kAbort},
    {"8-byte read", kRead, 0x000, 8, 0, kAbort},
    {"byte write", kWrite, TimerReload, 1, 0x55, kAbort},
    {"halfword write", kWrite, TimerControl, 2, 1, kAbort},
    {"reload after narrow writes", kRead, TimerReload, 4, 0x12345678},
    {"control after narrow writes", kRead, TimerControl, 4, 0},
    {"TimerValue write", kWrite, TimerValue, 4, 0x1000},
    {"TimerValue write sets the reload", kRead, TimerReload, 4, 0x1000},
    {"control 0x7", kWrite, TimerControl, 4, 0x7},
    {"0x7 enables, bits 1 and 2 read 0", kRead, TimerControl, 4, 0x1},
    {"control 0xA", kWrite, TimerControl, 4, 0xA},
    {"0xA disables and enables the interrupt", kRead, TimerControl, 4, 0x8},
    {"0x010", kRead, 0x010, 4, 0},
    {"PIDR5 at 0xFD4", kRead, 0xFD4, 4, 0},
    {"PIDR3 at 0xFEC", kRead, 0xFEC, 4, 0},
    {"PIDR4 at 0xFD0", kRead, 0xFD0, 4, 0x05},
    {"PIDR0 at 0xFE0", kRead, 0xFE0, 1, 0x22},
    {"PIDR1 at 0xFE4", kRead, 0xFE4, 4, 0x78},
    {"PIDR2 at 0xFE8", kRead, 0xFE8, 4, 0x1A},
    {"CIDR3 at 0xFFC", kRead, 0xFFC, 4, 0xB1},
    {"identification write", kWrite, 0xFE0, 4, 0},
    {"identification unchanged", kRead, 0xFE0, 4, 0x22},
};

TEST(QwellTimer, RegisterWindowDecodesAsDocumented) {
    TimerUnderTest timer;
    timer.start();
    zrk_test::atStart([&] { runSteps(timer.bus(), kDecode); });
    zrk_test::runFor(sc_core::sc_time(1, sc_core::SC_US));
}

// Reload 1000 at 25 MHz: the interrupt 40 us after the enable and every
// 40 us after that, whether or not software clears it in between.
TEST(QwellTimer, InterruptEvery40usWithReload1000) {
    TimerUnderTest timer;
    timer.start();
    zrk_test::atStart([&] {
        // Written before the enable: with the reload still 0 the enable would raise an interrupt
        // at once and the timer would stop.
        timer.write("reload", TimerReload, 1000);
        waitUntil(4);
        timer.write("enable with interrupt", TimerControl, 0x9);
        waitUntil(24);
        // 20 us after the enable 500 of the 1000 cycles are gone.
        timer.expect("value halfway", TimerValue, 500);
        waitUntil(50);
        timer.expect("status after the first zero", TimerStatusIntClr, 1);
        timer.write("clear", TimerStatusIntClr, 1);
        timer.expect("status after clear", TimerStatusIntClr, 0);
    });
    // Covers the zeros at 44, 84 and 124 us and ends before the one at 164 us. The interrupt of 84
    // us is never cleared, so the zero at 124 us is recorded as a second assertion in a row.
    zrk_test::runFor(sc_core::sc_time(150, sc_core::SC_US));
    EXPECT_EQ(timer.irqChangesAfterReset(), (std::vector<Change>{{microseconds(44), Level::Asserted},
                                                                 {microseconds(50), Level::Released},
                                                                 {microseconds(84), Level::Asserted},
                                                                 {microseconds(124), Level::Asserted}}));
}

// The reload keeps its reset value 0. The zero then coincides with the enable at 10 us, and the
// rest of the millisecond would show a timer that kept raising.
TEST(QwellTimer, ZeroReloadRaisesOneInterruptAtTheEnableAndStops) {
    TimerUnderTest timer;
    timer.start();
    zrk_test::atStart([&] {
        waitUntil(10);
        timer.write("enable with interrupt", TimerControl, 0x9);
        waitUntil(100);
        timer.expect("value", TimerValue, 0);
    });
    zrk_test::runFor(sc_core::sc_time(1, sc_core::SC_MS));
    EXPECT_EQ(timer.irqChangesAfterReset(), assertedAt({10}));
}

// The first zero at 4 us sets the status but leaves the line alone. Enabling the interrupt at 6 us
// must not assert the line for that old status.
TEST(QwellTimer, StatusIsSetWithoutInterruptEnableAndEnablingWaitsForTheNextZero) {
    TimerUnderTest timer;
    timer.start();
    zrk_test::atStart([&] {
        timer.write("reload of 4 us", TimerReload, 100);
        timer.write("enable without interrupt", TimerControl, 0x1);
        waitUntil(6);
        timer.expect("raw status", TimerStatusIntClr, 1);
        // The control write restarts the count: the next zero is at 10 us.
        timer.write("interrupt enable", TimerControl, 0x9);
        // Without the restart the old count would have reached its next zero at 8 us, so a
        // released line at 9 us also proves that the control write started over.
        waitUntil(9);
        periph_rig::check("line before the next zero", static_cast<uint64_t>(Level::Released),
                          static_cast<uint64_t>(timer.irq().level()));
    });
    // Ends before the zero at 14 us.
    zrk_test::runFor(sc_core::sc_time(12, sc_core::SC_US));
    EXPECT_EQ(timer.irqChangesAfterReset(), assertedAt({10}));
}

// A debugger's accesses have the side effects of bus accesses: a write of
// TimerValue sets the reload value, a write of 1 to TimerStatusIntClr clears
// the interrupt.
TEST(QwellTimer, DebuggerWritesActLikeBusWrites) {
    TimerUnderTest timer;
    // The order matters from here to start: the adapter maker has to be installed when configure
    // sets up the debug interface, the view is taken from the configured component, and all of it
    // comes before the simulation starts.
    periph_rig::installRigAdapterMaker();
    timer.dut.configure();
    periph_rig::DebugView debugger = timer.dut.debugView();
    timer.start();
    zrk_test::atStart([&] {
        timer.write("reload of 4 us", TimerReload, 100);
        timer.write("enable with interrupt", TimerControl, 0x9);
        waitUntil(6);
        periph_rig::check("debugger read of the status", 1, debugger.readRegister("TimerStatusIntClr"));
        // Besides setting the reload this replaces the running count. The old one would have ended
        // at 8 us, inside the run, and the expected changes show no assertion there; 5000 cycles
        // from 6 us last until 206 us.
        debugger.writeRegister("TimerValue", 5000);
        timer.expect("reload after the debugger's TimerValue", TimerReload, 5000);
        debugger.writeRegister("TimerStatusIntClr", 1);
        timer.expect("status after the debugger's clear", TimerStatusIntClr, 0);
        // The two debugger writes must leave the enable and interrupt enable bits as the bus set
        // them.
        periph_rig::check("debugger read of the control", 0x9, debugger.readRegister("TimerControl"));
    });
    zrk_test::runFor(sc_core::sc_time(10, sc_core::SC_US));
    // The release at 6 us comes from the debugger's write of 1, since the script makes no bus
    // write to the status register.
    EXPECT_EQ(timer.irqChangesAfterReset(),
              (std::vector<Change>{{microseconds(4), Level::Asserted}, {microseconds(6), Level::Released}}));
}

}  // namespace
}  // namespace timer_test
