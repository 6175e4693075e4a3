// The processor core on the SystemC scheduler, wired as the platform wires
// it: a master clock through a 25 MHz divider into "clk_in", the test holding
// "cpuwait", the interrupt lines and a reader of "ticks".
#include "bus/master/qfxbusmaster.h"
#include "cores/tessel_core.h"
#include "framework/clock/clock_divider.h"
#include "framework/clock/master_clock.h"
#include "tests/support/sc_harness.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

namespace gen = ZRK_TQB2_Tessel_Z44_UVO_NMS;
using loom::SignalState;
using sc_core::sc_time;
using sc_core::SC_US;
using zrk_test::atStart;
using zrk_test::simulationEngine;

constexpr uint64_t kCyclesPerMicrosecond = 25;

class CoreRun : public ::testing::Test {
protected:
    CoreRun() {
        master.findPort("clk_out")->connectTo(divider.findPort("clk_in"));
        divider.findPort("clk_out")->connectTo(core.findPort("clk_in"));
        cpuwait.connectTo(core.findPort("cpuwait"));
        core.findPort("ticks")->connectTo(&ticks);
    }

    uint64_t cycles() { return ticks.connector.getValue(); }
    bool running() { return ticks.connector.getRunState() == 1; }

    zrk_test::ComponentTree tree;
    loom::MasterClock& master =
        tree.add(std::make_unique<loom::MasterClock>("top:masterclock", simulationEngine()));
    loom::ClockDivider& divider =
        tree.add(std::make_unique<loom::ClockDivider>("top:clk25Mhz", simulationEngine(), 25000000, 1));
    velk::TesselCore& core =
        tree.add(std::make_unique<velk::TesselCore>("top:cpu0", simulationEngine(), loom::Params{}));
    gen::Signal_45 cpuwait;
    gen::InstructionCount_45 ticks;
};

TEST_F(CoreRun, CountsTheCyclesOfItsClockAcrossQuanta) {
    // Without a global quantum the core runs 10000 cycles (400 us) at a time.
    const uint64_t readAtUs[] = {10, 400, 1000};
    std::vector<uint64_t> counts;
    tree.start();
    atStart([&] {
        uint64_t nowUs = 0;
        for (uint64_t us : readAtUs) {
            sc_core::wait(sc_time(static_cast<double>(us - nowUs), SC_US));
            nowUs = us;
            counts.push_back(cycles());
        }
    });
    zrk_test::runFor(sc_time(1100, SC_US));
    EXPECT_EQ(counts, (std::vector<uint64_t>{10 * kCyclesPerMicrosecond, 400 * kCyclesPerMicrosecond,
                                             1000 * kCyclesPerMicrosecond}));
    EXPECT_EQ(core.cyclesRun(), 1100 * kCyclesPerMicrosecond);
    EXPECT_TRUE(running());
}

TEST_F(CoreRun, HoldsFromTheStartWhileCpuwaitIsAsserted) {
    cpuwait.connector.setValue(SignalState::Asserted);
    tree.start();
    uint64_t cyclesWhileHeld = 1;
    bool runningWhileHeld = true;
    atStart([&] {
        sc_core::wait(sc_time(40, SC_US));
        cyclesWhileHeld = cycles();
        runningWhileHeld = running();
        cpuwait.connector.setValue(SignalState::Released);
    });
    zrk_test::runFor(sc_time(100, SC_US));
    EXPECT_EQ(cyclesWhileHeld, 0u);
    EXPECT_FALSE(runningWhileHeld);
    EXPECT_EQ(cycles(), 60 * kCyclesPerMicrosecond);
    EXPECT_TRUE(running());
}

TEST_F(CoreRun, AssertingCpuwaitStopsTheCoreAtTheEndOfItsQuantum) {
    zrk_test::scheduler().setGlobalQuantum(zrk_test::ticksOf(10, SC_US));
    tree.start();
    atStart([&] {
        sc_core::wait(sc_time(25, SC_US));
        cpuwait.connector.setValue(SignalState::Asserted);
    });
    zrk_test::runFor(sc_time(100, SC_US));
    EXPECT_TRUE(core.held());
    EXPECT_FALSE(running());
    EXPECT_EQ(cycles(), 30 * kCyclesPerMicrosecond);
}

TEST_F(CoreRun, KeepsTheLevelOfEachInterruptLine) {
    const uint32_t lines[] = {0, 5, velk::kTesselIrqLines - 1};
    std::vector<std::unique_ptr<gen::Signal_45>> irqs;
    for (uint32_t line : lines) {
        irqs.push_back(std::make_unique<gen::Signal_45>());
        irqs.back()->connectTo(core.findPortIndexed("irq", static_cast<int32_t>(line)));
    }
    tree.start();
    for (size_t i = 0; i < irqs.size(); ++i) {
        SCOPED_TRACE(lines[i]);
        irqs[i]->connector.setValue(SignalState::Asserted);
        for (size_t j = 0; j < irqs.size(); ++j)
            EXPECT_EQ(core.irqLevel(lines[j]), j <= i) << "line " << lines[j];
    }
    irqs[1]->connector.setValue(SignalState::Released);
    EXPECT_TRUE(core.irqLevel(lines[0]));
    EXPECT_FALSE(core.irqLevel(lines[1]));
    EXPECT_TRUE(core.irqLevel(lines[2]));
}

TEST_F(CoreRun, AhbsAbortsAndCountsEveryAccess) {
    qfx::qfxbusmaster_t master;
    master.initialise(0, "test", nullptr, nullptr);
    master.connectTo(core.findPort("ahbs"));
    qfx::TransactionAttributes attributes;
    uint8_t data = 0;
    qfx::AccessDescriptor descriptor;
    descriptor.size = 0;  // single bytes: 0x20FFFFFF is no aligned word
    descriptor.data = &data;
    // The second access to the same page is not served by a cached route.
    for (uint64_t address : {0x10800000u, 0x10800004u, 0x20FFFFFFu}) {
        qfx::RequestContext context;
        EXPECT_EQ(master.read(&attributes, &context, address, descriptor), qfx::Tx_Result::ABORT);
    }
    qfx::RequestContext context;
    EXPECT_EQ(master.write(&attributes, &context, 0x30000000, descriptor), qfx::Tx_Result::ABORT);
    EXPECT_EQ(core.ahbs().accesses(), 4u);
    EXPECT_EQ(core.ahbs().lastAddress(), 0x30000000u);
}

}  // namespace
