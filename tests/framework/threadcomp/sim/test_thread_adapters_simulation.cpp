// The thread components' debug adapters in a simulation under the real export
// layer and controller: a test parent (a type without an adapter) holding a
// ClockTimerThread is the top. The adapters, made in "configure", reach the
// export layer's map of debug interfaces, answer a debugger on another host
// thread while the simulation runs, and are deleted by "terminate" when the
// simulation ends.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "debug/core/basic_component_factory.h"
#include "framework/threadcomp/generated_component.h"
#include "framework/threadcomp/generated_factories.h"
#include "framework/generated/generated_type_row.h"
#include "rvx/framework/rvx_cycle_step.h"
#include "tests/framework/threadcomp/sim/debugger_session.h"
#include "tests/support/release_text.h"

namespace {

namespace gen = ZRK_TQB2_Tessel_Z44_UVO_NMS;

// Runs a small component tree under SystemC while a second host thread plays the debugger. The
// rows and the factory describe the tree; simulate() hands the factory to the session, which
// builds the top module, starts the run, calls the test's lambda once it has begun and then shuts
// the controller down. Checks on live adapters therefore belong inside the lambda, and checks on
// what terminate leaves behind come after simulate() returns. The acting thread is joined before
// that return, so the lambda may capture the test's locals by reference.
const loom::GeneratedTypeInfo kParentType = {"ThreadParent", "Test", "Holds a ClockTimerThread."};
const loom::GeneratedChildRow kParentChildren[] = {
    {"clock", &gen::new_ClockTimerThread_ComponentFactory, nullptr, nullptr, 0}};
// No parameters and one child; the count has to match the length of kParentChildren.
const loom::GeneratedTypeRow kParentRow = {&kParentType, nullptr, 0, kParentChildren, 1, nullptr};

class ThreadParent : public loom::GeneratedComponent {
public:
    ThreadParent(const std::string& name, loom::SimulationEngine* engine, const loom::Params& params)
        : GeneratedComponent(name.c_str(), engine, params, kParentRow) {
        // The child is made during construction, so the tree is complete when the factory returns
        // the parent.
        createChild(kParentChildren[0]);
    }
};

class ThreadParentFactory : public loom::BasicComponentFactory {
public:
    loom::ComponentBase* instantiate(const std::string& name, loom::SimulationEngine* engine,
                                     const loom::Params& params) override {
        return new ThreadParent(name, engine, params);
    }
};

class ThreadAdaptersSimulation : public sim_test::DebuggerSession {
protected:
    template <class Debugger>
    void simulate(Debugger debugger) {
        // The name given here begins the adapters' keys, as in "ThreadParent.clock". The top
        // module takes over the factory, so it is not deleted here.
        DebuggerSession::simulate("ThreadParent", new ThreadParentFactory, debugger);
    }
};

// Every generated component of the tree under `component`, itself first.
void collectGenerated(loom::ComponentBase* component, std::vector<LoomComposerComponent*>& found) {
    // The cast also ends the recursion: for null or a component of another kind it yields null,
    // and nothing below that component is collected.
    auto* composer = dynamic_cast<LoomComposerComponent*>(component);
    if (!composer) return;
    found.push_back(composer);
    for (loom::ComponentBase* child : composer->children().list()) collectGenerated(child, found);
}

// The tree has five components but four adapters, because ThreadParent's type has none; the size
// check on the map would catch an extra entry.
TEST_F(ThreadAdaptersSimulation, EveryThreadComponentsAdapterServesADebuggerUntilTerminate) {
    struct Expected {
        const char* key;
        const char* type;
    };
    const Expected kAdapters[] = {
        {"ThreadParent.clock", "ClockTimerThread"},
        {"ThreadParent.clock.timer", "ClockTimerThread64"},
        {"ThreadParent.clock.timer.thread", "SchedulerThread"},
        {"ThreadParent.clock.timer.thread_event", "SchedulerThreadEvent"},
    };
    // Declared outside the lambda so the pointers can be used after the run. The components live
    // until the fixture's destructor deletes the module.
    std::vector<LoomComposerComponent*> components;
    simulate([&] {
        collectGenerated(module->top(), components);
        EXPECT_EQ(module->debug_map().interfaces().size(), std::size(kAdapters));
        for (const Expected& expected : kAdapters) {
            quorix::QEDI* adapter = adapterAt(expected.key);
            // A failed ASSERT leaves only the lambda; the session still shuts the controller down,
            // so the run ends.
            ASSERT_NE(adapter, nullptr) << expected.key;
            quorix::QEDITargetFeatures_t features;
            ASSERT_EQ(adapter->QEDIGetTargetFeatures(&features), quorix::QEDI_RET_OK);
            EXPECT_STREQ(features.featureName, expected.type);
            EXPECT_STREQ(features.featureVersion, zrk_test::kReleaseText);
            EXPECT_EQ(features.extendedTargetFeatureRegisterId, 0u) << expected.key;

            char answer[16] = {};
            // 12 is the length of the command with its terminating null: 11 characters plus one.
            EXPECT_EQ(adapter->QEDIXfaceBypass(12, "GetFeatures", sizeof(answer), answer),
                      quorix::QEDI_RET_OK);
            EXPECT_STREQ(answer, "::VESPERKIT:");

            quorix::QEDIRegisterInfo_t etfr;
            uint32_t count = 0;
            // `etfr` has room for one entry, so no more than one is requested. Its id 0 matches
            // the register id reported in the target features above.
            EXPECT_EQ(adapter->QEDIGetRegisterMap(0, 0, 1, &count, &etfr), quorix::QEDI_RET_OK);
            EXPECT_STREQ(etfr.name, "ETFR") << expected.key;
            EXPECT_EQ(etfr.registerId, 0u) << expected.key;
        }
        EXPECT_EQ(sim_test::groupNames(*adapterAt("ThreadParent.clock.timer")),
                  (std::vector<std::string>{"ExtendedTargetFeatureRegisterGroup",
                                            "thread.ExtendedTargetFeatureRegisterGroup",
                                            "thread_event.ExtendedTargetFeatureRegisterGroup"}));
        // One child, "timer": its groups come in as it names them, without "timer.".
        EXPECT_EQ(sim_test::groupNames(*adapterAt("ThreadParent.clock")),
                  (std::vector<std::string>{"ExtendedTargetFeatureRegisterGroup",
                                            "ExtendedTargetFeatureRegisterGroup",
                                            "thread.ExtendedTargetFeatureRegisterGroup",
                                            "thread_event.ExtendedTargetFeatureRegisterGroup"}));
    });
    ASSERT_EQ(components.size(), 5u);
    // The components still exist here, so a null debug interface shows that terminate cleared it.
    for (LoomComposerComponent* component : components) EXPECT_EQ(component->debugInterface(), nullptr);
}

// The five messages follow from the calls: the halt gives modeChange(0,0), the step (1,0) and then
// (0,0), the reset (5,0) and the final run (1,0).
TEST_F(ThreadAdaptersSimulation, ADebuggersRunStopStepAndResetActOnTheSimulation) {
    // 100 processor cycles in ticks of one picosecond.
    const uint64_t kStepTicks = 100 * static_cast<uint64_t>(1e12 / rvx::kProcessorClockHz);
    sim_test::ModeDebugger debugger;
    simulate([&] {
        quorix::QEDI* clock = adapterAt("ThreadParent.clock");
        ASSERT_NE(clock, nullptr);
        ASSERT_EQ(clock->QEDIXfaceAddCallback(&debugger.callback,
                                              qedi_test::flagsWith({quorix::kFlagModeChange}).data()),
                  quorix::QEDI_RET_OK);
        // The simulation is already running, so a further run request is refused as busy.
        EXPECT_EQ(clock->QEDIExecRun(), quorix::QEDI_RET_TARGET_BUSY);
        EXPECT_EQ(clock->QEDIExecHalt(), quorix::QEDI_RET_OK);
        // The count is cumulative. Waiting after each command lets its mode changes arrive before
        // the next one is sent, which keeps the indexes used below tied to their commands.
        ASSERT_TRUE(debugger.await(1));
        EXPECT_EQ(clock->QEDIExecSingleStep(100, true, false), quorix::QEDI_RET_OK);
        ASSERT_TRUE(debugger.await(3));
        // Indexes 1 and 2 are the start and the end of the step, so their distance in simulated
        // time is the 100 cycles asked for.
        EXPECT_EQ(debugger.ticksAt(2) - debugger.ticksAt(1), kStepTicks);
        EXPECT_EQ(clock->QEDIExecResetTarget(0), quorix::QEDI_RET_OK);
        ASSERT_TRUE(debugger.await(4));
        EXPECT_EQ(clock->QEDIExecRun(), quorix::QEDI_RET_OK);
        ASSERT_TRUE(debugger.await(5));
        uint32_t mode = 0;
        EXPECT_EQ(clock->QEDIExecQueryMode(&mode), quorix::QEDI_RET_OK);
        EXPECT_EQ(mode, 1u);
    });
    std::vector<std::string> heard = debugger.lines();
    // Drops whatever was heard after the fifth change, so later messages cannot affect the
    // comparison.
    heard.resize(5);
    EXPECT_EQ(heard, (std::vector<std::string>{"modeChange(0,0)", "modeChange(1,0)", "modeChange(0,0)",
                                               "modeChange(5,0)", "modeChange(1,0)"}));
}

}  // namespace
