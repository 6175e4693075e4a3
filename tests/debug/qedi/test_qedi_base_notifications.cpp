// The base's wiring to the system component and the notifications that reach
// it from the simulation and the component, on their way to the debuggers.
#include <gtest/gtest.h>

#include <functional>

#include "debug/qedi/qedi_base.h"
#include "tests/debug/qedi/fake_component_side.h"
#include "tests/debug/qedi/fake_debugger_callback.h"
#include "tests/debug/qedi/fake_system_component.h"

namespace qedi_test {
namespace {

using Lines = std::vector<std::string>;

// The component's "callbackModeChange", recorded into a shared journal.
struct ComponentModeListener {
    // Not owned. The debugger in Wired writes to the same journal, so one list shows the order in
    // which component and debugger were told.
    CallbackJournal* journal;
    void callbackModeChange(unsigned int mode, unsigned int breakpointId) {
        journal->add("component:modeChange(" + std::to_string(mode) + "," + std::to_string(breakpointId) +
                     ")");
    }
};

// A base whose default step waits on breakpoint 4.
class SteppingBase : public loom::QEDIBase {
public:
    explicit SteppingBase(loom::ComponentBase* system) : loom::QEDIBase("top.cpu", system) {}
    // Puts the base into the state of a pending step without running a step operation. A later hit
    // of breakpoint 4 then counts as the end of that step.
    void startStep() { stepBreakpointId = 4; }
};

// A debug interface wired to a fake system component and a fake component,
// with one debugger registered for every notification.
struct Wired {
    // The declaration order matters: base takes the address of system, component takes base, and
    // debugger and listener take the address of journal. Members are destroyed in reverse, so each
    // user goes before what it points to.
    FakeSystemComponent system;
    SteppingBase base{&system};
    FakeComponentSide component{base};
    CallbackJournal journal;
    FakeDebuggerCallback debugger{"debugger", &journal};
    ComponentModeListener listener{&journal};

    // The debugger is attached before the component's listener, so the component-first order that
    // the tests expect does not come from the order of attaching.
    Wired() {
        const EnableFlags all = allFlagsBut(quorix::kCallbackEnableFlagCount - 1);
        EXPECT_EQ(base.QEDIXfaceAddCallback(&debugger, all.data()), quorix::QEDI_RET_OK);
        // The mode change is the one behaviour bound on the component's side, which is why the
        // message and kill cases expect a debugger line alone.
        loom::bindBehaviour<&ComponentModeListener::callbackModeChange>(
            component.userImpl.connector.callbackModeChange, &listener);
    }
};

// Run, stop, reset and a breakpoint hit all arrive as a mode change, with 1, 0, 5 and 2 as the
// first number. The second is 0 except for a hit, where it is the breakpoint id: a hit of 6 gives
// (2,6). The reset level 3 does not show up in the notification. The whole journal is compared, so
// an extra, missing or swapped line fails the case.
TEST(QEDIBaseNotifications, EachReachesTheComponentThenTheDebuggers) {
    const struct {
        const char* what;
        std::function<void(Wired&)> raise;
        Lines lines;
    } cases[] = {
        {"run",
         [](Wired& w) { w.system.qediExec.connector.callbackModeChangeRun(); },
         {"component:modeChange(1,0)", "debugger:modeChange(1,0)"}},
        {"stop",
         [](Wired& w) { w.system.qediExec.connector.callbackModeChangeStop(); },
         {"component:modeChange(0,0)", "debugger:modeChange(0,0)"}},
        {"reset",
         [](Wired& w) { w.system.qediExec.connector.callbackReset(3); },
         {"component:modeChange(5,0)", "debugger:modeChange(5,0)"}},
        {"message",
         [](Wired& w) { w.system.qediExec.connector.callbackMessage("hello"); },
         {"debugger:message(hello)"}},
        {"kill",
         [](Wired& w) { w.system.qediExec.connector.callbackKillInterface(); },
         {"debugger:killInterface()"}},
        {"mode change",
         [](Wired& w) { w.base.callbackModeChange(3, 9); },
         {"component:modeChange(3,9)", "debugger:modeChange(3,9)"}},
        {"breakpoint",
         [](Wired& w) { w.base.callbackBreakpointHit(6); },
         {"component:modeChange(2,6)", "debugger:modeChange(2,6)"}},
        {"step breakpoint",
         [](Wired& w) {
             // The step id has to be set before the hit. The base then takes breakpoint 4 as its
             // own, and the empty journal shows that neither the component nor the debugger hears
             // of it.
             w.base.startStep();
             w.base.callbackBreakpointHit(4);
         },
         {}},
    };
    for (const auto& c : cases) {
        // A new Wired for each case keeps journal lines and the pending step from reaching the
        // next one.
        Wired wired;
        c.raise(wired);
        EXPECT_EQ(wired.journal.lines(), c.lines) << c.what;
    }
}

// Both bases connect to the same system ports, so a stop raised once must reach both, first the
// interface that was made first. Neither has a component side, and the debuggers are told all the
// same.
TEST(QEDIBaseNotifications, OneSystemComponentReachesEveryDebugInterface) {
    FakeSystemComponent system;
    loom::QEDIBase first("top.a", &system);
    loom::QEDIBase second("top.b", &system);
    CallbackJournal journal;
    FakeDebuggerCallback a("a", &journal), b("b", &journal);
    const EnableFlags modes = flagsWith({quorix::kFlagModeChange});
    first.QEDIXfaceAddCallback(&a, modes.data());
    second.QEDIXfaceAddCallback(&b, modes.data());
    system.qediExec.connector.callbackModeChangeStop();
    EXPECT_EQ(journal.lines(), (Lines{"a:modeChange(0,0)", "b:modeChange(0,0)"}));
}

// Overrides every operation that a port behaviour is bound to.
class ListeningBase : public loom::QEDIBase {
public:
    explicit ListeningBase(loom::ComponentBase* system) : loom::QEDIBase("top.cpu", system) {}
    // The overrides do not call the base versions, so this holds just what the ports delivered, in
    // order of arrival.
    Lines heard;
    void callbackModeChangeRun() override { heard.push_back("run"); }
    void callbackModeChangeStop() override { heard.push_back("stop"); }
    void callbackReset(uint32_t level) override { heard.push_back("reset " + std::to_string(level)); }
    void callbackKillInterface() override { heard.push_back("kill"); }
    void callbackMessage(const std::string& text) override { heard.push_back("message " + text); }
    void simShutdown() override { heard.push_back("shutdown"); }
    void qediRefresh(uint32_t reason) override { heard.push_back("refresh " + std::to_string(reason)); }
};

// The system component's ports are wired while the loom::QEDIBase part is being constructed, when
// the overrides are not yet in effect. The calls must still land in ListeningBase, so the bound
// behaviours have to dispatch virtually at the time of the call. Shutdown and refresh come in from
// the component's side, the other five from the system component.
TEST(QEDIBaseNotifications, ADerivedInterfaceReceivesTheBoundBehaviours) {
    FakeSystemComponent system;
    ListeningBase base(&system);
    FakeComponentSide component(base);
    auto& exec = system.qediExec.connector;
    exec.callbackModeChangeRun();
    exec.callbackModeChangeStop();
    exec.callbackReset(2);
    exec.callbackKillInterface();
    exec.callbackMessage("hi");
    component.qedi.connector.simShutdown();
    component.qedi.connector.qediRefresh(8);
    EXPECT_EQ(base.heard, (Lines{"run", "stop", "reset 2", "kill", "message hi", "shutdown", "refresh 8"}));
}

TEST(QEDIBaseNotifications, WithoutASystemComponentNothingIsBound) {
    loom::QEDIBase base("top.cpu", nullptr);
    EXPECT_TRUE(base.executionControlPort().connector.run.isUnbound());
    EXPECT_TRUE(base.executionControlPort().connector.getExecMode.isUnbound());
    EXPECT_TRUE(base.simulationControlPort().connector.stop.isUnbound());
    // A marker outside the modes 0 to 5 that the base lists; finding it unchanged shows that a
    // failed query does not write its output.
    uint32_t mode = 7;
    EXPECT_EQ(base.QEDIExecQueryMode(&mode), quorix::QEDI_RET_NOT_SUPPORTED);
    EXPECT_EQ(mode, 7u);
}

TEST(QEDIBaseNotifications, TheModeQuery) {
    FakeSystemComponent system;
    system.implement({"getExecMode"});
    system.execMode = 1;
    loom::QEDIBase base("top.cpu", &system);
    uint32_t mode = 7;
    // The mode is available at this point, so the refusal stems from the null pointer and not from
    // a missing getExecMode.
    EXPECT_EQ(base.QEDIExecQueryMode(nullptr), quorix::QEDI_RET_INVALID_ARGUMENT);
    EXPECT_EQ(base.QEDIExecQueryMode(&mode), quorix::QEDI_RET_OK);
    EXPECT_EQ(mode, 1u);
}

TEST(QEDIBaseNotifications, ShutdownReachesTheSimulationControlWhenItListens) {
    FakeSystemComponent system;
    loom::QEDIBase base("top.cpu", &system);
    // Nobody implements the shutdown yet. Capturing stderr shows that the call then passes without
    // any complaint about an unbound behaviour.
    testing::internal::CaptureStderr();
    base.simShutdown();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // Implemented after the base was constructed, and it still takes effect: whether somebody
    // listens is settled when the shutdown arrives.
    system.implement({"simExec.simShutdown"});
    FakeComponentSide component(base);
    component.qedi.connector.simShutdown();
    EXPECT_EQ(system.calls, Lines{"simExec.simShutdown"});
}

// An unknown mode counts as not stopped: in the first case execMode is 0, but getExecMode is not
// implemented, so the refresh is dropped. A known mode 1 drops it too, and a known mode 0 lets
// refresh(8) through.
TEST(QEDIBaseNotifications, RefreshesReachDebuggersOnlyWhileStopped) {
    const struct {
        bool modeKnown;
        unsigned int mode;
        Lines lines;
    } cases[] = {
        {false, 0, {}},
        {true, 1, {}},
        {true, 0, {"debugger:refresh(8)"}},
    };
    for (const auto& c : cases) {
        Wired wired;
        if (c.modeKnown) wired.system.implement({"getExecMode"});
        wired.system.execMode = c.mode;
        wired.component.qedi.connector.qediRefresh(8);
        EXPECT_EQ(wired.journal.lines(), c.lines) << c.modeKnown << " " << c.mode;
    }
}

// The debugger raises refresh 9 while 8 is still being delivered, and the nested call ends without
// reaching it. The later refresh(2) shows that the block is lifted once the outer delivery is
// over.
TEST(QEDIBaseNotifications, ARefreshRaisedDuringARefreshIsDropped) {
    Wired wired;
    // Needed because a refresh is dropped while the mode is unknown.
    wired.system.implement({"getExecMode"});
    wired.debugger.onCall = [&](const std::string& line) {
        // Reacting to 8 alone bounds the nesting: a refresh 9 that did get through would end here
        // and not raise another.
        if (line == "refresh(8)") wired.base.qediRefresh(9);
    };
    wired.base.qediRefresh(8);
    wired.debugger.onCall = nullptr;
    wired.base.qediRefresh(2);
    EXPECT_EQ(wired.journal.lines(), (Lines{"debugger:refresh(8)", "debugger:refresh(2)"}));
}

}  // namespace
}  // namespace qedi_test
