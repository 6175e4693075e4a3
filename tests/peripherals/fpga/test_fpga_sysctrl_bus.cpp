// The FPGA system control from its factory, without a clock, under a
// scripted master on its register window, with the panel's button and LED
// and probes on its LCD lines. Runs without a simulation, so the buffers of
// narrow accesses are checked under the sanitizers.
#include <gtest/gtest.h>

#include <cstdint>

#include "framework/protocol/signal_protocols.h"
#include "peripherals/fpga/fpga_sysctrl.h"
#include "peripherals/fpga/fpga_sysctrl_block.h"
#include "tests/peripherals/rig/component_under_test.h"
#include "tests/peripherals/rig/scripted_master.h"
#include "tests/peripherals/rig/signal_probe.h"
#include "tests/peripherals/rig/value_probe.h"
#include "tests/support/fake_scheduler.h"

namespace {

using loom::SignalState;
namespace reg = loom::periph::fpga_reg;
namespace nms = ZRK_TQB2_Tessel_Z44_UVO_NMS;

// The panel: a button that answers "getValue" and an LED; the LCD lines.
class FpgaBus : public ::testing::Test {
protected:
    FpgaBus() {
        dut.port("FPGA_BUTTON")->connectTo(&button.port());
        dut.port("FPGA_LED")->connectTo(&led.port());
        dut.port("LCD_RESET")->connectTo(&lcdReset.port());
        dut.port("LCD_CS")->connectTo(&lcdChipSelect.port());
        dut.start();
    }

    zrk_test::FakeScheduler scheduler;
    periph_rig::ComponentUnderTest dut{
        nms::create_FPGA_SysCtrl_factory(), "top:fpga_sysctrl", {}, zrk_test::FakeScheduler::context()};
    periph_rig::ValueProbe<nms::ValueState_45, unsigned int> button;
    periph_rig::ValueProbe<nms::Value_45, unsigned int> led;
    periph_rig::SignalProbe lcdReset;
    periph_rig::SignalProbe lcdChipSelect;
    periph_rig::ScriptedMaster cpu{"top:cpu", dut.port("qfxBus")};
};

TEST_F(FpgaBus, NarrowAndWideAccessesTouchOnlyTheirBytes) {
    cpu.writeChecked("MISC word", {reg::MISC}, 0x1234ABCD);
    cpu.readChecked("byte at 0x4D", {reg::MISC + 1, 1}, 0xAB);
    cpu.readChecked("half at 0x4F", {reg::MISC + 3, 2}, 0x0012);
    // The write's one byte, from a one-byte buffer, is the whole value taken.
    cpu.writeChecked("1-byte write", {reg::MISC, 1}, 0x09);
    cpu.readChecked("MISC after the byte", {reg::MISC}, 0x09);
    // An 8-byte read answers one register and zeros, not the next one.
    cpu.writeChecked("CLK1HZ", {reg::CLK1HZ}, 0x11223344);
    cpu.writeChecked("CLK100HZ", {reg::CLK100HZ}, 0x55667788);
    cpu.readChecked("8-byte read at CLK1HZ", {reg::CLK1HZ, 8}, 0x11223344);
    cpu.writeChecked("LED", {reg::LED}, 0x5A);
    cpu.writeChecked("byte at 0x01 is no register", {0x01, 1}, 0xFF);
    cpu.readChecked("LED kept", {reg::LED}, 0x5A);
    cpu.writeChecked("debugger write", {reg::CLK100HZ, 4, 1, periph_rig::DEBUG}, 7);
    cpu.readChecked("debugger read", {reg::CLK100HZ, 4, 1, periph_rig::DEBUG}, 7);
    ASSERT_EQ(led.changes.size(), 1u);
    EXPECT_EQ(led.changes[0].second, 0x5Au);
}

TEST_F(FpgaBus, MiscDrivesTheLcdLines) {
    cpu.writeChecked("MISC 0x9", {reg::MISC}, 0x9);
    EXPECT_EQ(lcdReset.level(), SignalState::Released);
    EXPECT_EQ(lcdChipSelect.level(), SignalState::Asserted);
    cpu.writeChecked("MISC 0x0", {reg::MISC}, 0x0);
    EXPECT_EQ(lcdReset.level(), SignalState::Asserted);
    EXPECT_EQ(lcdChipSelect.level(), SignalState::Released);
    EXPECT_EQ(lcdReset.changes.size(), 2u) << "reset drives neither line";
}

TEST_F(FpgaBus, ButtonIsAskedThroughItsPort) {
    button.answer(3);
    cpu.readChecked("BUTTON", {reg::BUTTON}, 3);
    button.answer(0);
    cpu.writeChecked("BUTTON written", {reg::BUTTON}, 6);
    cpu.readChecked("BUTTON asks again", {reg::BUTTON}, 0);
    EXPECT_EQ(button.getValueCalls, 2u);
}

}  // namespace
