// The FPGA system control from its factory on the rig, its clock at 10 MHz
// unless a case names another, and a scripted master on its register window;
// one simulation per test case.
#include <gtest/gtest.h>

#include <cstdint>

#include "peripherals/fpga/fpga_sysctrl.h"
#include "peripherals/fpga/fpga_sysctrl_block.h"
#include "tests/peripherals/timer/timer_bench.h"
#include "tests/support/sc_harness.h"

namespace {

namespace reg = loom::periph::fpga_reg;

constexpr uint64_t kClockHz = 10'000'000;

struct FpgaBench {
    explicit FpgaBench(uint64_t clockHz = kClockHz)
        : bench(clockHz, ZRK_TQB2_Tessel_Z44_UVO_NMS::create_FPGA_SysCtrl_factory(),
                {"clock", {}, "qfxBus"}) {
        bench.start();
    }
    static void until(double seconds) { timer_test::waitUntil(seconds * 1e6); }
    periph_rig::ScriptedMaster& cpu() { return bench.bus(); }

    timer_test::TimerBench bench;
    bool done = false;
};

// The 100 Hz count and the 1 Hz count keep their rates in simulated time
// whatever the clock's: 99 just before one second, 100 just after.
void expectAHundredTicksASecond(uint64_t clockHz) {
    FpgaBench fpga(clockHz);
    zrk_test::atStart([&] {
        fpga.until(0.995);
        fpga.cpu().readChecked("CLK100HZ at 0.995 s", {reg::CLK100HZ}, 99);
        fpga.cpu().readChecked("CLK1HZ at 0.995 s", {reg::CLK1HZ}, 0);
        fpga.until(1.005);
        fpga.cpu().readChecked("CLK100HZ at 1.005 s", {reg::CLK100HZ}, 100);
        fpga.cpu().readChecked("CLK1HZ at 1.005 s", {reg::CLK1HZ}, 1);
        fpga.done = true;
    });
    zrk_test::runFor(sc_core::sc_time(1.01, sc_core::SC_SEC));
    EXPECT_TRUE(fpga.done);
}

TEST(FpgaSysCtrlTimed, TheTickRearmsItselfAndCountsAHundredASecond) {
    expectAHundredTicksASecond(kClockHz);
}

// The board's clock: 25 cycles of the divided clock a tick.
TEST(FpgaSysCtrlTimed, AtTheBoards25MHzTheCountsKeepTheirRates) {
    expectAHundredTicksASecond(25'000'000);
}

// 12.5 cycles of the divided clock a tick: 12 and 13 by turns.
TEST(FpgaSysCtrlTimed, AtARateOfFractionalTicksTheCountsKeepTheirRates) {
    expectAHundredTicksASecond(12'500'000);
}

TEST(FpgaSysCtrlTimed, AResetInMidRunClearsTheCountsAndTheTickGoesOn) {
    FpgaBench fpga;
    zrk_test::atStart([&] {
        fpga.until(0.4);
        fpga.cpu().readChecked("COUNTER before the reset", {reg::COUNTER}, 4'000'000 * 25);
        // Between two ticks, which go on at 10 ms steps from the start.
        fpga.until(0.505);
        fpga.bench.dut.drive().reset(0);
        fpga.cpu().readChecked("CLK100HZ after the reset", {reg::CLK100HZ}, 0);
        fpga.until(0.55);
        fpga.cpu().readChecked("COUNTER: every unit since 0.4 s", {reg::COUNTER}, 1'500'000 * 25);
        fpga.until(0.605);
        fpga.cpu().readChecked("CLK100HZ: the ticks at 0.51 s to 0.60 s", {reg::CLK100HZ}, 10);
        fpga.done = true;
    });
    zrk_test::runFor(sc_core::sc_time(0.61, sc_core::SC_SEC));
    EXPECT_TRUE(fpga.done);
}

TEST(FpgaSysCtrlTimed, UpCounterRunsOnTheInputClocksTicks) {
    FpgaBench fpga;
    zrk_test::atStart([&] {
        fpga.until(0.001);
        // 10000 ticks are 250000 scaled units; the reset left PRESCALE 0.
        fpga.cpu().readChecked("COUNTER at 1 ms", {reg::COUNTER}, 250000);
        fpga.cpu().readChecked("COUNTER, one unit later", {reg::COUNTER}, 250001);
        fpga.cpu().writeChecked("PRESCALE", {reg::PRESCALE}, 4);
        fpga.until(0.002);
        // PSCNTR 4 from the write and 249998 units: 50000 increments, 2 left;
        // the next read adds one unit.
        fpga.cpu().readChecked("COUNTER at 2 ms", {reg::COUNTER}, 250002 + 50000);
        fpga.cpu().readChecked("PSCNTR at 2 ms", {reg::PSCNTR}, 3);
        fpga.done = true;
    });
    zrk_test::runFor(sc_core::sc_time(3, sc_core::SC_MS));
    EXPECT_TRUE(fpga.done);
}

}  // namespace
