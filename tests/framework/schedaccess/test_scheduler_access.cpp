// How components reach the scheduler and other global interfaces, and the
// tick conversions.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/framework/component/component_test_support.h"
#include "framework/connect/behaviour_binding.h"
#include "framework/protocol/execution_ports.h"
#include "framework/sched/component_interface_lookup.h"
#include "framework/schedaccess/component_with_scheduler_access.h"
#include "framework/schedaccess/tick_conversion.h"
#include "framework/trace/component_trace.h"
#include "framework/trace/event_source_base.h"

namespace component_test {
namespace {

using Scheduler = loom::v1_scheduler::SchedulerInterfaceForComponents;

// Follows the path from a simulation context to the scheduler, breaking it at a different link in
// each failure case, and then checks the unit conversions that rest on the scheduler's tick
// length. TestEngine supplies a complete chain of global interface, component registry and
// scheduler; the tests empty or replace parts of it. The later tests cover what a component asks
// of its system component and its debug adapter. The conversions that take a context remember a
// scheduler between calls, so the order of calls in their test matters.
struct NoInterfaces : quorix::CAInterface {
    quorix::CAInterface* findInterface(const char*, uint32_t, uint32_t*) override { return nullptr; }
};

// The rows break the lookup one step later each time: the three arguments, then the component
// registry, the component and finally its interface. The first row passes three nulls and expects
// the message for the registry, so the arguments are checked from left to right.
TEST(ObtainComponentInterface, ReportsTheFirstMissingPiece) {
    TestEngine engine;
    NoInterfaces bare;
    quorix::CAInterfaceRegistry emptyGlobal("empty");
    struct Case {
        quorix::CAInterface* global;
        const char* component;
        const char* interface;
        const char* error;
    };
    const Case cases[] = {
        {nullptr, nullptr, nullptr, "componentRegistryInterface pointer may not be NULL"},
        {&engine.global, nullptr, nullptr, "componentName pointer may not be NULL"},
        {&engine.global, "scheduler", nullptr, "ifName pointer may not be NULL"},
        {&emptyGlobal, "scheduler", "loom.SchedulerInterfaceForComponents",
         "ComponentRegistry interface not found"},
        {&engine.global, "timer", "loom.SchedulerInterfaceForComponents",
         "component not found in component registry"},
        {&engine.global, "scheduler", "other", "interface not found"},
    };
    for (const Case& c : cases) {
        // Reset for each row, so a message left by the row before cannot satisfy the comparison.
        const char* error = nullptr;
        EXPECT_EQ(loom::obtainComponentInterface(c.global, c.component, c.interface, 0, nullptr, &error),
                  nullptr);
        EXPECT_STREQ(error, c.error);
        // The error pointer is optional: the same failure without one must still return null.
        EXPECT_EQ(loom::obtainComponentInterface(c.global, c.component, c.interface, 0, nullptr, nullptr),
                  nullptr);
    }
    // A successful lookup leaves the caller's error pointer as it was, so callers judge success by
    // the returned interface.
    const char* untouched = "untouched";
    uint32_t revision = 0;
    EXPECT_EQ(
        loom::obtainComponentInterface(&engine.global, "scheduler", "loom.SchedulerInterfaceForComponents", 1,
                                       &revision, &untouched),
        &engine.scheduler);
    EXPECT_STREQ(untouched, "untouched");
    EXPECT_EQ(revision, 1u);
    // The scheduler reported revision 1 above, so asking for at least 2 finds nothing, although
    // component and interface name match.
    EXPECT_EQ(loom::obtainComponentInterface(&engine.global, "scheduler",
                                             "loom.SchedulerInterfaceForComponents", 2, nullptr, nullptr),
              nullptr);
}

// An engine without a system component whose global interface the test chooses. Left at null it
// models a missing global registry; pointed at an empty registry it models a missing component
// registry.
class NullGlobalEngine : public loom::SimulationEngine {
public:
    loom::ComponentBase* getSystemComponent() override { return nullptr; }
    quorix::CAInterface* getGlobalInterface() override { return global; }
    quorix::CAInterface* global = nullptr;
};

TEST(SchedulerLookup, EachMissingPieceHasItsMessage) {
    NullGlobalEngine noGlobal;
    quorix::CAInterfaceRegistry emptyGlobal("empty");
    NullGlobalEngine noRegistry;
    noRegistry.global = &emptyGlobal;
    TestEngine noScheduler;
    // The component registry itself still answers; what it lacks is the "scheduler" entry.
    noScheduler.registry.components.clear();
    TestEngine wrongScheduler;
    NoInterfaces bare;
    // Here the entry exists but offers no interfaces, so the lookup gets one step further before
    // it fails.
    wrongScheduler.registry.components["scheduler"] = &bare;
    const std::pair<loom::SimulationContext*, const char*> cases[] = {
        {nullptr, "simulation context may not be NULL!"},
        {&noGlobal, "global interface registry not available!"},
        {&noRegistry, "global component registry not available!"},
        {&noScheduler, "global 'scheduler' component not available!"},
        {&wrongScheduler, "SchedulerInterfaceForComponents not available!"},
    };
    for (const auto& [context, reason] : cases) {
        // The init-capture gives the lambda a variable of its own, because C++17 does not let a
        // lambda capture a structured binding directly.
        const std::string out = stdoutOf([&, context = context] {
            EXPECT_EQ(loom::getSchedulerInterface(context, "behavior init", "t0"), nullptr);
        });
        // The message joins the caller's description, the instance name and the reason. Despite
        // its "Fatal" wording the call returns null, so the caller has to handle that.
        EXPECT_EQ(out, std::string("Fatal internal error: behavior init(instance=t0): ") + reason + "\n");
    }
    TestEngine engine;
    EXPECT_EQ(stdoutOf([&] { EXPECT_EQ(loom::getSchedulerInterface(&engine, "c", "i"), &engine.scheduler); }),
              "");
}

// Makes the scheduler pointer that the base class keeps readable for the test.
class TimedComponent : public loom::ComponentWithSchedulerAccess {
public:
    using loom::ComponentWithSchedulerAccess::ComponentWithSchedulerAccess;
    Scheduler* found() const { return scheduler; }
};

TEST(SchedulerLookup, ComponentsFindTheSchedulerWhenConstructed) {
    TestEngine engine;
    TimedComponent timed("top:timer", &engine);
    EXPECT_EQ(timed.found(), &engine.scheduler);

    // A failed lookup does not stop construction: the component exists with a null scheduler. The
    // message names the instance "timer", the part of "top:timer" after the colon.
    const std::string out = stdoutOf([] {
        TimedComponent orphan("top:timer", nullptr);
        EXPECT_EQ(orphan.found(), nullptr);
    });
    EXPECT_EQ(
        out,
        "Fatal internal error: ComponentWithSchedulerAccess::ComponentWithSchedulerAccess(instance=timer): "
        "simulation context may not be NULL!\n");
}

// Unlike the constructor lookup above, this one runs on request and prints nothing on failure. A
// failure is not remembered, so the next call finds a scheduler registered in the meantime; a
// success is remembered.
TEST(SchedulerLookup, GeneratedComponentsCacheTheSchedulerOnceFound) {
    TestEngine engine;
    engine.registry.components.clear();
    GenComponent gen("top:gen", &engine);
    EXPECT_EQ(stdoutOf([&] { EXPECT_EQ(gen.getScheduler(), nullptr); }), "");
    engine.registry.components["scheduler"] = &engine.scheduler;
    EXPECT_EQ(gen.getScheduler(), &engine.scheduler);
    // With the registry empty again, a correct answer can come only from the pointer kept by the
    // call before.
    engine.registry.components.clear();
    EXPECT_EQ(gen.getScheduler(), &engine.scheduler);
    GenComponent detached("gen", nullptr);
    EXPECT_EQ(detached.getScheduler(), nullptr);
}

// One case: `amount` cycles at `hz`, with ticks of `tick` seconds, give `expected` ticks, that is
// amount / hz / tick after rounding and clamping.
struct Conversion {
    uint64_t amount;
    double hz;
    double tick;
    uint64_t expected;
};

// 3 cycles at 1 MHz last 3e-6 s, or 3000000 ticks of 1e-12 s. A third of a tick rounds to 0 and
// half a tick to 1. 2^30 cycles at 50 Hz need about 2.1e19 ticks, above the 64-bit maximum of
// about 1.8e19, so the result stays at that maximum. A zero frequency or tick length and a
// negative frequency give 0.
TEST(TickConversion, CyclesToTicksRoundsHalvesUpAndSaturates) {
    const Conversion cases[] = {
        {3, 1e6, 1e-12, 3000000},
        {1, 3.0, 1.0, 0},
        {1, 2.0, 1.0, 1},
        {0, 1e6, 1e-12, 0},
        {5, 0.0, 1e-12, 0},
        {5, 1e6, 0.0, 0},
        {uint64_t(1) << 30, 50.0, 1e-12, UINT64_MAX},
        {5, -1.0, 1e-12, 0},
    };
    for (const Conversion& c : cases) {
        zrk_test::FakeScheduler scheduler(c.tick);
        EXPECT_EQ(loom::cyclesToTicks(c.amount, c.hz, &scheduler), c.expected) << c.amount << " @ " << c.hz;
        // The overload that reads its frequency from a source object must agree with the one given
        // a plain number.
        Scheduler::GlobalFrequencySource source(c.hz);
        EXPECT_EQ(loom::cyclesToTicks(c.amount, &source, &scheduler), c.expected);
    }
    // The cast selects the overload, as a bare nullptr would fit both a scheduler and a context.
    // Without a scheduler the result is 0.
    EXPECT_EQ(loom::cyclesToTicks(3, 1e6, static_cast<Scheduler*>(nullptr)), 0u);
    zrk_test::FakeScheduler ps(1e-12);
    EXPECT_EQ(loom::cyclesToTicks(3, static_cast<loom::FrequencySourceRef*>(nullptr), &ps), 0u);
}

TEST(TickConversion, OtherDirectionsAndTexts) {
    zrk_test::FakeScheduler us(1e-6);
    // 1500 ticks of 1 us are 1.5 ms, or 1.5 cycles at 1 kHz, which rounds up to 2; 1400 ticks give
    // 1.4 cycles and round down to 1.
    EXPECT_EQ(loom::ticksToCycles(1500, 1e3, &us), 2u);
    EXPECT_EQ(loom::ticksToCycles(1400, 1e3, &us), 1u);
    EXPECT_EQ(loom::ticksToCycles(1500, 0.0, &us), 0u);
    // The true result is a thousand times the largest 64-bit value, so it is clamped instead of
    // wrapping round.
    EXPECT_EQ(loom::ticksToCycles(UINT64_MAX, 1e9, &us), UINT64_MAX);
    EXPECT_DOUBLE_EQ(loom::ticksToSeconds(2500000, &us), 2.5);

    zrk_test::FakeScheduler ps(1e-12);
    EXPECT_EQ(loom::secondsToTicks(1e-6, &ps), 1000000u);
    EXPECT_EQ(loom::secondsToTicks(1e30, &ps), UINT64_MAX);
    EXPECT_EQ(loom::secondsToTicks(-1.0, &ps), 0u);
    // NaN needs a defined answer of its own, since converting it to an integer is undefined in
    // C++.
    EXPECT_EQ(loom::secondsToTicks(std::numeric_limits<double>::quiet_NaN(), &ps), 0u);
    EXPECT_EQ(loom::secondsToTicks(std::numeric_limits<double>::infinity(), &ps), UINT64_MAX);
    EXPECT_EQ(loom::ticksToString(10000, &ps), "1e-08");
    // The text is in seconds and keeps nine digits here: 0.123456789012 s loses its last three.
    EXPECT_EQ(loom::ticksToString(123456789012, &ps), "0.123456789");

    // The named units need a matching tick length; 1e-10 lies between two of them and gets the
    // fallback "tic", as a null scheduler does below.
    const std::pair<double, const char*> units[] = {
        {1e-15, "fs"}, {1e-12, "ps"}, {1e-9, "ns"}, {1e-6, "us"}, {1e-3, "ms"}, {1.0, "s"}, {1e-10, "tic"},
    };
    for (const auto& [length, name] : units) {
        zrk_test::FakeScheduler scheduler(length);
        EXPECT_EQ(loom::getTickUnitName(&scheduler), name);
    }
    EXPECT_EQ(loom::getTickUnitName(nullptr), "tic");
}

// The checks that expect 0 must come before the first engine with a scheduler: once one is found,
// it serves later calls whatever context they pass.
TEST(TickConversion, ContextFormsKeepTheFirstSchedulerFound) {
    EXPECT_EQ(loom::cyclesToTicks(3, 1e6, static_cast<loom::SimulationContext*>(nullptr)), 0u);
    EXPECT_EQ(loom::ticksToString(10000, static_cast<loom::SimulationContext*>(nullptr)), "0");
    TestEngine empty;
    empty.registry.components.clear();
    EXPECT_EQ(loom::getTickLength(&empty), 0.0);

    TestEngine first(1e-12);
    EXPECT_EQ(loom::cyclesToTicks(3, 1e6, &first), 3000000u);
    TestEngine second(1e-6);
    // With the 1e-6 s ticks of `second` this would be 3, so 3000000 shows that the scheduler of
    // `first` is still in use.
    EXPECT_EQ(loom::cyclesToTicks(3, 1e6, &second), 3000000u);
    EXPECT_EQ(loom::getTickLength(&second), 1e-12);
    // Even the engine without a scheduler now gets an answer: 1e-9 s / 1e-12 s = 1000 ticks.
    EXPECT_EQ(loom::secondsToTicks(1e-9, &empty), 1000u);
    EXPECT_EQ(loom::ticksToCycles(2000000, 1e6, &second), 2u);
    EXPECT_DOUBLE_EQ(loom::ticksToSeconds(1000, &second), 1e-9);
}

// The simulation's system component with its "simExec" port.
class SystemComponent : public loom::Component {
public:
    // With `answer` false the port is still published but its behaviour stays unbound, so a caller
    // finds the port and gets no interface from it.
    SystemComponent(quorix::CAInterface* global, bool answer)
        : loom::Component("system", nullptr), global_(global) {
        if (answer) {
            loom::bindBehaviour<&SystemComponent::globalInterface>(simExec.connector.getGlobalInterface,
                                                                   this);
        }
        publishSlavePort("simExec", &simExec);
    }
    quorix::CAInterface* globalInterface() { return global_; }

    loom::SimExecutionControlProtocolLoomComposer simExec;

private:
    quorix::CAInterface* global_;
};

// An engine without a system component gives null. The repeated call and the empty connectedFrom()
// show that asking leaves no connection behind on the system component's port.
TEST(GlobalInterfaceViaSimExec, AsksTheSystemComponentAndLeavesNoLinks) {
    TestEngine engine;
    GenComponent gen("top:gen", &engine);
    EXPECT_EQ(gen.getGlobalInterfaceViaSimExec(), nullptr);

    SystemComponent system(&engine.global, true);
    engine.systemComponent = &system;
    EXPECT_EQ(gen.getGlobalInterfaceViaSimExec(), &engine.global);
    EXPECT_EQ(gen.getGlobalInterfaceViaSimExec(), &engine.global);
    EXPECT_TRUE(system.simExec.connector.getGlobalInterface.connectedFrom().empty());

    SystemComponent silent(&engine.global, false);
    engine.systemComponent = &silent;
    EXPECT_EQ(stdoutOf([&] { EXPECT_EQ(gen.getGlobalInterfaceViaSimExec(), nullptr); }), "");
}

// Stands for the debugger's side and keeps what reached it, so the test can tell forwarded
// requests from dropped ones.
struct RefreshRecorder {
    void refresh(unsigned int value) { values.push_back(value); }
    void shutdown() { ++shutdowns; }
    std::vector<unsigned int> values;
    int shutdowns = 0;
};

// Requests made before anything is connected are dropped, not queued: after connecting, the
// recorder holds 7 but not the earlier 1, and one shutdown rather than two.
TEST(DebugAdapterRequests, RefreshAndShutdownOnlyWhenBound) {
    GenComponent gen("gen", nullptr);
    gen.requestQEDIRefresh(1);
    gen.requestSimShutdown();

    RefreshRecorder recorder;
    loom::QEDIProtocol adapterSide;
    loom::bindBehaviour<&RefreshRecorder::refresh>(adapterSide.connector.qediRefresh, &recorder);
    loom::bindBehaviour<&RefreshRecorder::shutdown>(adapterSide.connector.simShutdown, &recorder);
    adapterSide.connectTo(&gen.debugProtocolPort());
    gen.requestQEDIRefresh(7);
    gen.requestSimShutdown();
    EXPECT_EQ(recorder.values, std::vector<unsigned int>{7});
    EXPECT_EQ(recorder.shutdowns, 1);
}

// A debug adapter that offers a trace registry and records what it is asked.
class FakeAdapter : public quorix::CAInterface {
public:
    quorix::CAInterface* findInterface(const char* name, uint32_t minRevision, uint32_t*) override {
        asked.push_back(std::string(name) + "/" + std::to_string(minRevision));
        if (std::string(name) == "loom.ComponentTrace") return &trace;
        // A non-null object that is not what was asked for, so getQEDI2() must return null even
        // though the adapter answered.
        return &other;
    }

    loom::ComponentTrace trace;
    NoInterfaces other;
    std::vector<std::string> asked;
};

// Without a debug interface the source is refused and stays with the caller, which is why `orphan`
// can live on the stack.
TEST(DebugAdapterRequests, TraceSourcesGoToTheAdaptersRegistry) {
    GenComponent gen("gen", nullptr);
    loom::EventSourceBase orphan("orphan", "kept by the caller");
    EXPECT_FALSE(gen.addTraceSource(&orphan));
    EXPECT_EQ(gen.getQEDI2(), nullptr);

    FakeAdapter adapter;
    gen.setDebugInterface(&adapter);
    EXPECT_TRUE(gen.addTraceSource(new loom::EventSourceBase("INST", "instructions")));
    EXPECT_FALSE(gen.addTraceSource(nullptr));
    EXPECT_EQ(adapter.trace.getNumberOfTraceSources(), 1u);
    EXPECT_EQ(adapter.trace.getTraceSourceIndex("INST"), 0);
    EXPECT_EQ(gen.getQEDI2(), nullptr);
    // Two addTraceSource calls on the adapter left one trace lookup in the log, so refusing null
    // caused no second one.
    EXPECT_EQ(adapter.asked, (std::vector<std::string>{"loom.ComponentTrace/0", "quorix.SQEDI2/0"}));
}

}  // namespace
}  // namespace component_test
