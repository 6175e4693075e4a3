// The four-timer block from its factory with its four dual timers, clocked
// at 1 MHz, a scripted master on its window and a probe on each interrupt
// output; one simulation per test case.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "peripherals/tavi/tavi_dualtimer.h"
#include "tests/peripherals/timer/timer_bench.h"
#include "tests/support/sc_harness.h"

namespace {

using timer_test::Change;
using timer_test::Level;

constexpr qfx::Tx_Result ERROR = qfx::Tx_Result::ABORT;
// A dual timer's registers: timer 1 at 0x00, timer 2 at 0x20.
constexpr uint64_t LOAD = 0x00;
// Relative to one timer, so addresses are sums: dual timer 2's second control is 0x80 + 0x20 +
// 0x08 = 0xA8.
constexpr uint64_t CONTROL = 0x08;
constexpr uint64_t TIMER2 = 0x20;
// Enabled, periodic, interrupt enabled, 32-bit.
constexpr uint32_t RUN_WITH_INTERRUPT = 0xE2;
// What a control register reads before anything writes it, used to show that a neighbour was left
// alone.
constexpr uint32_t CONTROL_AFTER_RESET = 0x20;

// Wires the block into the shared timer bench by port name. The order of the interrupt names sets
// the output index the tests use, so irq_out5 is output 5.
struct TaviBench {
    TaviBench()
        : bench(1'000'000, ZRK_TQB2_Tessel_Z44_UVO_NMS::create_TAVI_DualTimer_factory(),
                {"clock",
                 {"irq_out0", "irq_out1", "irq_out2", "irq_out3", "irq_out4", "irq_out5", "irq_out6",
                  "irq_out7"},
                 "qfxbus"}) {
        bench.start();
    }
    periph_rig::ScriptedMaster& cpu() { return bench.bus(); }

    timer_test::TimerBench bench;
    // Set at the end of the scripted body. Without it, a script that never ran or stalled would
    // pass with none of its checks made.
    bool done = false;
};

TEST(TaviDualTimerTimed, WindowReachesTheFourDualTimers) {
    TaviBench tavi;
    // Only registers the script. It runs inside the simulation that runFor starts, and tavi must
    // outlive that run because it is captured by reference.
    zrk_test::atStart([&] {
        auto& cpu = tavi.cpu();
        cpu.writeChecked("dual timer 1 Load", {0x40 + LOAD}, 0x00AB1234);
        cpu.readChecked("dual timer 1 Load", {0x40 + LOAD}, 0x00AB1234);
        // Byte 2 of 0x00AB1234.
        cpu.readChecked("byte at 0x42", {0x42, 1}, 0xAB);
        cpu.readChecked("dual timer 0 Load untouched", {LOAD}, 0);
        cpu.writeChecked("dual timer 2 timer 2 Control", {0x80 + TIMER2 + CONTROL}, 0x62);
        // The same register under its plain window address, which confirms the sum used for the
        // write.
        cpu.readChecked("dual timer 2 timer 2 Control", {0xA8}, 0x62);
        cpu.readChecked("dual timer 0 timer 2 Control", {TIMER2 + CONTROL}, CONTROL_AFTER_RESET);
        cpu.readChecked("dual timer 3 timer 2 Control", {0xC0 + TIMER2 + CONTROL}, CONTROL_AFTER_RESET);
        cpu.readChecked("0xFE0 is dual timer 0's PIDR0", {0xFE0}, 0x23);
        cpu.readChecked("debugger read", {0x40 + LOAD, 4, 1, periph_rig::DEBUG}, 0x00AB1234);
        cpu.writeChecked("2-byte write refused", {0x40 + LOAD, 2}, 0xFFFF, ERROR);
        cpu.readChecked("8-byte read refused", {0x40 + LOAD, 8}, 0, ERROR);
        // Neither refused access may have changed the register.
        cpu.readChecked("dual timer 1 Load kept", {0x40 + LOAD}, 0x00AB1234);
        tavi.done = true;
    });
    zrk_test::runFor(sc_core::sc_time(1, sc_core::SC_MS));
    EXPECT_TRUE(tavi.done);
}

TEST(TaviDualTimerTimed, SecondTimerOfDualTimer2InterruptsOnIrqOut5Only) {
    TaviBench tavi;
    zrk_test::atStart([&] {
        // Load is written before Control, so the timer has its count of 100 when it is enabled.
        tavi.cpu().writeChecked("Load", {0x80 + TIMER2 + LOAD}, 100);
        tavi.cpu().writeChecked("Control", {0x80 + TIMER2 + CONTROL}, RUN_WITH_INTERRUPT);
        tavi.done = true;
    });
    // At 1 MHz a count of 100 ends after 100 us. 150 us covers that expiry and stops before the
    // next, due at 200 us.
    zrk_test::runFor(sc_core::sc_time(150, sc_core::SC_US));
    EXPECT_TRUE(tavi.done);
    for (size_t output = 0; output < 8; ++output) {
        const std::vector<Change> changes = tavi.bench.irqChangesAfterReset(output);
        // Output 5 is dual timer 5 / 2 = 2, second timer. The script never clears the interrupt,
        // so one rising change is all that is expected.
        if (output == 5)
            EXPECT_EQ(changes, (std::vector<Change>{{timer_test::microseconds(100), Level::Asserted}}));
        else
            EXPECT_TRUE(changes.empty()) << "irq_out" << output;
    }
}

}  // namespace
