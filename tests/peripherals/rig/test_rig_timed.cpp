// The rig in simulated time: the script runs on a simulation thread, waits
// in cycles of the tree's clock, and probes stamp what they see.
#include <gtest/gtest.h>

#include "clocked_tree.h"
#include "component_under_test.h"
#include "scripted_master.h"
#include "signal_probe.h"
#include "small_block.h"

namespace periph_rig {
namespace {

TEST(RigTimed, ScriptWaitsInCyclesAndProbesStampSimulatedTime) {
    ClockedTree clocked(25'000'000);
    ComponentUnderTest block(create_SmallBlock_factory(), "top:block", {}, zrk_test::simulationEngine());
    ScriptedMaster cpu("top:cpu", block.port("qfxbus"));
    SignalProbe irq(zrk_test::nowTicks);
    block.port("irq_out")->connectTo(&irq.port());
    clocked.tree.start();
    block.start();
    zrk_test::atStart([&] {
        clocked.waitCycles(1000);
        cpu.writeChecked("raise", {0x00}, 1);
        clocked.waitCycles(500);
        cpu.writeChecked("lower", {0x00}, 0);
    });
    zrk_test::runFor(sc_core::sc_time(1, sc_core::SC_MS));
    using Change = std::pair<uint64_t, loom::SignalState>;
    EXPECT_EQ(irq.changes,
              (std::vector<Change>{{zrk_test::ticksOf(40, sc_core::SC_US), loom::SignalState::Asserted},
                                   {zrk_test::ticksOf(60, sc_core::SC_US), loom::SignalState::Released}}));
}

}  // namespace
}  // namespace periph_rig
