// The FPGA system control from its factory on the rig, its clock at 10 MHz,
// a scripted master on its register window and probes on its LCD lines;
// one simulation per test case.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "framework/connect/behaviour_binding.h"
#include "framework/protocol/loom_control_protocol.h"
#include "framework/protocol/signal_protocols.h"
#include "peripherals/fpga/fpga_sysctrl.h"
#include "peripherals/fpga/fpga_sysctrl_registers.h"
#include "tests/peripherals/timer/timer_bench.h"
#include "tests/support/sc_harness.h"

namespace {

using timer_test::Change;
using timer_test::Level;
namespace reg = loom::periph::fpga_reg;

constexpr uint64_t kClockHz = 10'000'000;
enum Probe { LCD_RESET, LCD_CS };

// The panel's ports: a button that answers "getValue" and an LED that
// records every value.
class Panel {
public:
    Panel() {
        loom::bindBehaviour<&Panel::buttonState>(button.connector.getValue, this);
        loom::bindBehaviour<&Panel::ledValue>(led.connector.setValue, this);
    }
    ZRK_TQB2_Tessel_Z44_UVO_NMS::ValueState_45 button;
    ZRK_TQB2_Tessel_Z44_UVO_NMS::Value_45 led;
    uint32_t pressed = 0;
    std::vector<uint32_t> leds;

private:
    unsigned int buttonState() { return pressed; }
    void ledValue(unsigned int value) { leds.push_back(value); }
};

struct FpgaBench {
    FpgaBench()
        : bench(kClockHz, ZRK_TQB2_Tessel_Z44_UVO_NMS::create_FPGA_SysCtrl_factory(),
                {"clock", {"LCD_RESET", "LCD_CS"}, "qfxBus"}) {
        bench.component.findPort("FPGA_BUTTON")->connectTo(&panel.button);
        bench.component.findPort("FPGA_LED")->connectTo(&panel.led);
        bench.clocked.tree.start();
    }
    void until(double seconds) const {
        sc_core::wait(sc_core::sc_time(seconds, sc_core::SC_SEC) - sc_core::sc_time_stamp());
    }
    periph_rig::ScriptedMaster& cpu() { return bench.bus(); }

    timer_test::TimerBench bench;
    Panel panel;
    bool done = false;
};

TEST(FpgaSysCtrlTimed, TheTickRearmsItselfAndCountsAHundredASecond) {
    FpgaBench fpga;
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

TEST(FpgaSysCtrlTimed, AResetInMidRunClearsTheCountsAndTheTickGoesOn) {
    FpgaBench fpga;
    loom::LOOMControlProtocol control;
    control.connectTo(fpga.bench.component.findPort("$control"));
    zrk_test::atStart([&] {
        fpga.until(0.4);
        fpga.cpu().readChecked("COUNTER before the reset", {reg::COUNTER}, 4'000'000 * 25);
        fpga.until(0.5);
        control.connector.reset(0);
        fpga.cpu().readChecked("CLK100HZ after the reset", {reg::CLK100HZ}, 0);
        fpga.until(0.55);
        fpga.cpu().readChecked("COUNTER: every unit since 0.4 s", {reg::COUNTER}, 1'500'000 * 25);
        fpga.until(0.605);
        fpga.cpu().readChecked("CLK100HZ 0.105 s after the reset", {reg::CLK100HZ}, 10);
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

TEST(FpgaSysCtrlTimed, NarrowAndWideAccessesTouchOnlyTheirBytes) {
    FpgaBench fpga;
    zrk_test::atStart([&] {
        fpga.cpu().writeChecked("MISC word", {reg::MISC}, 0x1234ABCD);
        fpga.cpu().readChecked("byte at 0x4D", {reg::MISC + 1, 1}, 0xAB);
        fpga.cpu().readChecked("half at 0x4F", {reg::MISC + 3, 2}, 0x0012);
        // An 8-byte read answers one register and zeros, not the next one.
        fpga.cpu().writeChecked("CLK1HZ", {reg::CLK1HZ}, 0x11223344);
        fpga.cpu().writeChecked("CLK100HZ", {reg::CLK100HZ}, 0x55667788);
        fpga.cpu().readChecked("8-byte read at CLK1HZ", {reg::CLK1HZ, 8}, 0x11223344);
        // The write's one byte is the whole value taken.
        fpga.cpu().writeChecked("1-byte write", {reg::MISC, 1}, 0x09);
        fpga.cpu().readChecked("MISC after the byte", {reg::MISC}, 0x09);
        fpga.cpu().writeChecked("LED", {reg::LED}, 0x5A);
        fpga.cpu().writeChecked("byte at 0x01 is no register", {0x01, 1}, 0xFF);
        fpga.cpu().readChecked("LED kept", {reg::LED}, 0x5A);
        fpga.cpu().writeChecked("debugger write", {reg::CLK100HZ, 4, 1, periph_rig::DEBUG}, 7);
        fpga.cpu().readChecked("debugger read", {reg::CLK100HZ, 4, 1, periph_rig::DEBUG}, 7);
        fpga.done = true;
    });
    zrk_test::runFor(sc_core::sc_time(1, sc_core::SC_MS));
    EXPECT_TRUE(fpga.done);
    EXPECT_EQ(fpga.panel.leds, std::vector<uint32_t>{0x5A});
    // 0x1234ABCD: bit 3 set, bit 0 set; then 0x09: the same lines.
    EXPECT_EQ(fpga.bench.irq(LCD_RESET).changes,
              (std::vector<Change>{{0, Level::Released}, {0, Level::Released}}));
    EXPECT_EQ(fpga.bench.irq(LCD_CS).changes,
              (std::vector<Change>{{0, Level::Asserted}, {0, Level::Asserted}}));
}

TEST(FpgaSysCtrlTimed, ButtonIsAskedThroughItsPort) {
    FpgaBench fpga;
    zrk_test::atStart([&] {
        fpga.panel.pressed = 3;
        fpga.cpu().readChecked("BUTTON", {reg::BUTTON}, 3);
        fpga.panel.pressed = 0;
        fpga.cpu().writeChecked("BUTTON written", {reg::BUTTON}, 6);
        fpga.cpu().readChecked("BUTTON asks again", {reg::BUTTON}, 0);
        fpga.done = true;
    });
    zrk_test::runFor(sc_core::sc_time(1, sc_core::SC_MS));
    EXPECT_TRUE(fpga.done);
}

}  // namespace
