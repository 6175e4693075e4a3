// The FPGA system control as a tool sees it, on the rig with its clock at
// 10 MHz, a panel answering on its button port and a scripted master on its
// register window: its property texts, a debugger's nine registers before
// "ETFR", each access with side effects running the register routine, and a
// read without side effects showing what a bus read would answer at that
// moment without changing what the next one answers. One simulation per
// test case.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "debug/core/qedi.h"
#include "peripherals/fpga/fpga_sysctrl.h"
#include "peripherals/fpga/fpga_sysctrl_block.h"
#include "tests/peripherals/rig/value_probe.h"
#include "tests/peripherals/timer/timer_bench.h"
#include "tests/support/etfr_register.h"
#include "tests/support/sc_harness.h"

namespace fpga_debug_view_test {
namespace {

namespace nms = ZRK_TQB2_Tessel_Z44_UVO_NMS;
namespace reg = loom::periph::fpga_reg;

constexpr uint64_t kClockHz = 10'000'000;

class FpgaDebugView : public ::testing::Test {
protected:
    FpgaDebugView() {
        periph_rig::installRigAdapterMaker();
        bench.dut.port("FPGA_BUTTON")->connectTo(&panel.port());
        bench.dut.configure();
        bench.start();
    }

    // Runs `body` in simulated time and checks that it ran to its end.
    void run(const std::function<void()>& body, double seconds) {
        bool done = false;
        zrk_test::atStart([&] {
            body();
            done = true;
        });
        zrk_test::runFor(sc_core::sc_time(seconds, sc_core::SC_SEC));
        EXPECT_TRUE(done);
    }
    static void until(double seconds) { timer_test::waitUntil(seconds * 1e6); }
    periph_rig::ScriptedMaster& cpu() { return bench.bus(); }

    timer_test::TimerBench bench{kClockHz, nms::create_FPGA_SysCtrl_factory(), {"clock", {}, "qfxBus"}};
    periph_rig::ValueProbe<nms::ValueState_45, unsigned int> panel;
};

TEST_F(FpgaDebugView, PropertiesNameTheType) {
    auto& getProperty = bench.dut.drive().getProperty;
    EXPECT_EQ(getProperty("component_name"), "FPGA_SysCtrl");
    EXPECT_EQ(getProperty("component_type"), "Peripheral");
    EXPECT_EQ(getProperty("description"), "FPGA SysCtrl timers LEDs and switches.");
    EXPECT_EQ(getProperty("hidden"), "0");
}

TEST_F(FpgaDebugView, NineRegistersBeforeEtfrRunTheRegisterRoutines) {
    run(
        [&] {
            periph_rig::DebugView view = bench.dut.debugView();
            EXPECT_EQ(zrk_test::extendedTargetFeatureRegisterName(view.target()), "ETFR");
            // At time 0, within one tick, each access of the up-counter adds
            // one scaled unit.
            EXPECT_EQ(view.readRegister("FpgaCOUNTER"), 1u);
            EXPECT_EQ(view.readRegister("FpgaCOUNTER"), 2u);
            for (const char* name :
                 {"FpgaLED", "FpgaBUTTON", "FpgaCLK1HZ", "FpgaCLK100HZ", "FpgaPRESCALE", "FpgaPSCNTR"})
                EXPECT_EQ(view.readRegister(name), 0u) << name;
            EXPECT_EQ(view.readRegister("FpgaCOUNTER"), 5u);
            view.writeRegister("FpgaRESERVED4", 0xFFFFFFFF);
            EXPECT_EQ(view.readRegister("FpgaRESERVED4"), 0u);
            view.writeRegister("FpgaMISC", 0xAAAA5555'00000009);
            EXPECT_EQ(view.readRegister("FpgaMISC"), 0x9u) << "the low 32 bits are written";
        },
        0.001);
}

// COUNTER advances once per PRESCALE + 1 scaled units, 25 to a tick of the
// clock; within one tick each access adds one unit. The reset leaves
// PRESCALE 0.
TEST_F(FpgaDebugView, AQuietReadShowsTheCountOfThisMomentAndLeavesTheNextBusRead) {
    run(
        [&] {
            periph_rig::DebugView view = bench.dut.debugView();
            until(0.001);
            // 10000 ticks: 250000 units.
            EXPECT_EQ(view.peekRegister("FpgaCOUNTER"), 250000u);
            EXPECT_EQ(view.peekRegister("FpgaCOUNTER"), 250000u) << "a quiet read adds no unit";
            cpu().readChecked("COUNTER after the quiet reads", {reg::COUNTER}, 250000);
            EXPECT_EQ(view.peekRegister("FpgaCOUNTER"), 250001u) << "what the next read answers";
            cpu().readChecked("COUNTER, one unit later", {reg::COUNTER}, 250001);
            // Brought up by one unit to 250002, then PSCNTR 4.
            cpu().writeChecked("PRESCALE", {reg::PRESCALE}, 4);
            until(0.002);
            // 4 + 500000 - 250002 units: 50000 increments and 2 left.
            EXPECT_EQ(view.peekRegister("FpgaCOUNTER"), 300002u);
            EXPECT_EQ(view.peekRegister("FpgaPSCNTR"), 2u);
            EXPECT_EQ(view.peekRegister("FpgaPRESCALE"), 4u);
            cpu().readChecked("COUNTER at 2 ms", {reg::COUNTER}, 300002);
            EXPECT_EQ(view.peekRegister("FpgaPSCNTR"), 3u) << "the next read's unit";
            cpu().readChecked("PSCNTR at 2 ms", {reg::PSCNTR}, 3);
        },
        0.003);
}

// A read of BUTTON asks the panel; a written value is kept only until then.
TEST_F(FpgaDebugView, TheButtonShowsThePanelsStateNotAWrittenValue) {
    run(
        [&] {
            periph_rig::DebugView view = bench.dut.debugView();
            panel.answer(3);
            view.writeRegister("FpgaBUTTON", 6);
            EXPECT_EQ(view.peekRegister("FpgaBUTTON"), 3u);
            cpu().readChecked("BUTTON", {reg::BUTTON}, 3);
            panel.answer(1);
            EXPECT_EQ(view.peekRegister("FpgaBUTTON"), 1u);
            EXPECT_EQ(view.readRegister("FpgaBUTTON"), 1u);
        },
        0.001);
}

}  // namespace
}  // namespace fpga_debug_view_test
