// The OR gate from its factory, with drivers on its inputs and a probe on
// its output; no simulation runs.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/protocol/signal_protocols.h"
#include "peripherals/catalog/catalog_factories.h"
#include "peripherals/logic/or_gate.h"
#include "peripherals/logic/or_gate_port_only.h"
#include "tests/peripherals/rig/component_under_test.h"
#include "tests/peripherals/rig/debug_view.h"
#include "tests/peripherals/rig/input_driver.h"
#include "tests/peripherals/rig/signal_probe.h"
#include "tests/support/fake_scheduler.h"

namespace {

namespace nms = ZRK_TQB2_Tessel_Z44_UVO_NMS;
using loom::SignalState;
using GateInput = periph_rig::InputDriver<nms::Signal_45>;
// The tests name inputs up to 15, so they need at least sixteen. The bench sizes its driver array
// by this count, so a larger gate gets more drivers without a change here.
constexpr uint32_t kGateInputs = nms::Component__OrGate::kInputCount;

// A gate with a driver on every input and a probe on its output.
struct GateBench {
    // Connecting records no change at the probe: the cases that expect an empty list of drives go
    // through this constructor too.
    GateBench() {
        dut.port("output")->connectTo(&output.port());
        for (uint32_t i = 0; i < kGateInputs; ++i)
            inputs[i] =
                std::make_unique<GateInput>(dut.component().findPort("input[" + std::to_string(i) + "]"));
    }

    // Drives the raw `level` on input `index`.
    void set(uint32_t index, int32_t level) { inputs[index]->drive(static_cast<SignalState>(level)); }
    // The probe keeps changes as pairs whose second half is the level. This drops the first half,
    // so a test compares the order and number of drives against plain integers.
    std::vector<int32_t> drives() const {
        std::vector<int32_t> levels;
        for (const auto& change : output.changes) levels.push_back(static_cast<int32_t>(change.second));
        return levels;
    }

    // Declared first, since the constructor body takes ports from it. Members go in reverse order,
    // so the drivers and the probe are destroyed before the gate they are attached to.
    periph_rig::ComponentUnderTest dut{
        nms::new_OrGate_ComponentFactory(), "top:gate", {}, zrk_test::FakeScheduler::context()};
    periph_rig::SignalProbe output;
    // Pointers, because a driver needs a port of the finished gate and can be made only in the
    // constructor body.
    std::array<std::unique_ptr<GateInput>, kGateInputs> inputs;
};

// Whether the gate is started before the first step. With kNothing a case sees the levels the
// constructor alone left behind.
enum class Before { kNothing, kStart };

struct GateSequence {
    const char* name;
    Before before;
    std::vector<std::pair<uint32_t, int32_t>> steps;  // (input, level); input kGateInputs: a reset
    // The whole list the probe must have recorded by the end, in order, so a surplus drive fails
    // as well as a missing one.
    std::vector<int32_t> drives;
};

// One past the last valid input index, so it can't be mistaken for a real input. The level in such
// a step is ignored.
constexpr uint32_t kReset = kGateInputs;

// Level 0 is the asserted one: the output goes to 0 with the first input at 0 and back to 1 when
// the last of them is released. In the two-input case, (1,0) drives 0, (2,0) changes nothing,
// (1,1) leaves input 2 at 0, and (2,1) drives 1, which gives {0, 1}. An input at 2 counts as
// released, and the output then carries 1, not 2.
const GateSequence kGateSequences[] = {
    {"start drives nothing", Before::kStart, {}, {}},
    {"one input asserted drives once", Before::kStart, {{3, 0}, {3, 0}}, {0}},
    {"a second asserted input drives nothing", Before::kStart, {{0, 0}, {15, 0}}, {0}},
    {"releasing one of two drives nothing, the last drives 1",
     Before::kStart,
     {{1, 0}, {2, 0}, {1, 1}, {2, 1}},
     {0, 1}},
    {"the level already held drives nothing", Before::kStart, {{5, 1}, {0, 1}}, {}},
    {"2 counts as released", Before::kStart, {{7, 2}}, {}},
    {"2 releases an asserted input", Before::kStart, {{7, 0}, {7, 2}}, {0, 1}},
    {"levels are 1 from construction", Before::kNothing, {{9, 1}, {9, 0}}, {0}},
    {"reset keeps the levels", Before::kStart, {{4, 0}, {kReset, 0}, {4, 0}, {4, 1}}, {0, 1}},
};

TEST(OrGate, InputSequencesDriveTheOutputOnlyWhenTheCombinedLevelChanges) {
    zrk_test::FakeScheduler scheduler;
    for (const GateSequence& sequence : kGateSequences) {
        SCOPED_TRACE(sequence.name);
        // A new gate per sequence, because levels outlast a reset and would otherwise leak into
        // the next case.
        GateBench gate;
        if (sequence.before == Before::kStart) gate.dut.start();
        for (const auto& [input, level] : sequence.steps) {
            if (input == kReset)
                gate.dut.drive().reset(0);
            else
                gate.set(input, level);
        }
        EXPECT_EQ(gate.drives(), sequence.drives);
    }
}

// The first set drives 0 and the second changes nothing, so one drive is on record before init.
// Init then puts the levels back to 1 silently: the probe still shows 0 while the gate combines to
// 1.
TEST(OrGate, InitSetsEveryLevelTo1WithoutDriving) {
    zrk_test::FakeScheduler scheduler;
    GateBench gate;
    gate.set(0, 0);
    gate.set(1, 0);
    gate.dut.drive().init();
    EXPECT_EQ(gate.drives(), (std::vector<int32_t>{0}));
    EXPECT_EQ(gate.dut.as<nms::Component__OrGate>().combine_inputs(), 1u);
    // Input 1 was already at 0 before init. Had init kept that level, this would be a repeat and
    // the list would stay at one entry.
    gate.set(1, 0);
    EXPECT_EQ(gate.drives(), (std::vector<int32_t>{0, 0})) << "after init input 1 held 1 again";
}

// Built without GateBench, whose constructor would connect the output. The probe joins after the
// assertion, so the one change it sees is the release. A gate that had skipped remembering 0 for
// lack of a listener would see 1 after 1 and drive nothing.
TEST(OrGate, UnboundOutputStillRemembersTheLevel) {
    zrk_test::FakeScheduler scheduler;
    periph_rig::ComponentUnderTest dut{
        nms::new_OrGate_ComponentFactory(), "top:gate", {}, zrk_test::FakeScheduler::context()};
    GateInput input(dut.component().findPort("input[2]"));
    input.drive(SignalState::Asserted);
    periph_rig::SignalProbe output;
    dut.port("output")->connectTo(&output.port());
    input.drive(SignalState::Released);
    EXPECT_EQ(output.changes.size(), 1u) << "the release is a change from the remembered 0";
}

TEST(OrGate, DebugViewHasOnlyEtfrAndNoParameters) {
    zrk_test::FakeScheduler scheduler;
    periph_rig::installRigAdapterMaker();
    GateBench gate;
    gate.dut.configure();
    periph_rig::DebugView debugger = gate.dut.debugView();
    EXPECT_TRUE(debugger.registersIn("Default").empty());
    EXPECT_EQ(debugger.registersIn("ExtendedTargetFeatureRegisterGroup"),
              (std::vector<std::string>{"ETFR: Extended Target Features"}));
    EXPECT_TRUE(debugger.parameterNames().empty());
}

// On the wrapper the output is port 0 and the inputs share port 1, picked by a second index, here
// input 11.
TEST(OrGate, PortOnlyClassForwardsInputsAndOutput) {
    zrk_test::FakeScheduler scheduler;
    loom::ComponentFactory* factory = nms::new_OrGate_ComponentFactory();
    {
        nms::MT::Component__OrGate wrapper(factory, loom::WrapperOptions{1, {}}, "gate", "top:gate",
                                           zrk_test::FakeScheduler::context(), {});
        ASSERT_NE(wrapper.component(), nullptr);
        periph_rig::SignalProbe output;
        wrapper.port(0)->connectTo(&output.port());
        GateInput input(wrapper.port(1, 11));
        input.drive(SignalState::Asserted);
        ASSERT_EQ(output.changes.size(), 1u);
        EXPECT_EQ(output.changes[0].second, SignalState::Asserted);
    }
    // The inner scope has already destroyed the wrapper and its component, so the test gives up
    // its factory reference last.
    factory->release();
}

}  // namespace
