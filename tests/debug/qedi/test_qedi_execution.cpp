// Running, stopping, stepping, resetting and loading through a debug
// interface: what reaches the simulation, what is refused before it, and the
// default step from its start to the stop that ends it.
#include <gtest/gtest.h>

#include <functional>

#include "debug/qedi/qedi_exec_runnables.h"
#include "tests/debug/qedi/execution_fixture.h"
#include "tests/debug/qedi/fake_debugger_callback.h"
#include "tests/debug/qedi/register_table_fixture.h"

namespace qedi_test {
namespace {

using Lines = std::vector<std::string>;
using Request = std::function<quorix::QEDIReturn_t(loom::QEDIBase&)>;

// The behaviours a rig's simulation implements. The same names begin the entries in its call log,
// where some are followed by arguments, as in "stepCycle 5".
const std::initializer_list<std::string> kExecution = {"run", "stop", "reset", "stepCycle", "getExecMode"};

// The requests that reach a behaviour of the execution control, by name.
const struct NamedRequest {
    // Printed with a failed check, since a std::function cannot say which request it holds.
    const char* what;
    Request request;
} kRequests[] = {
    {"run", [](loom::QEDIBase& b) { return b.QEDIExecRun(); }},
    {"mode run", [](loom::QEDIBase& b) { return b.QEDIExecChangeMode(1); }},
    {"halt", [](loom::QEDIBase& b) { return b.QEDIExecHalt(); }},
    {"mode stop", [](loom::QEDIBase& b) { return b.QEDIExecChangeMode(0); }},
    {"reset", [](loom::QEDIBase& b) { return b.QEDIExecResetTarget(0); }},
    {"cycle step", [](loom::QEDIBase& b) { return b.QEDIExecSingleStep(5, true, false); }},
    {"default step", [](loom::QEDIBase& b) { return b.QEDIExecSingleStep(1, false, false); }},
};

// Tried with no simulation at all and with one that can only report its mode. The second matters
// because a request may then pass the mode check and must still find that the behaviour it needs
// is absent, before it has changed any state.
TEST(QEDIExecution, WithoutTheSimulationsBehaviourNothingHappens) {
    for (const bool withSystem : {false, true}) {
        for (const NamedRequest& r : kRequests) {
            FakeSystemComponent system;
            system.implement({"getExecMode"});
            std::vector<std::string> loads;
            ExecutionBase base(withSystem ? &system : nullptr, &loads);
            // Values that would not survive a reset, which sets these two to -2 and -1. Finding
            // them unchanged shows that a refused reset clears nothing.
            base.cachedCycleCount = 77;
            base.cachedProgramCounter = 0x40;
            // The refusal has to be silent as well: both streams are captured around the request
            // and must stay empty.
            testing::internal::CaptureStdout();
            testing::internal::CaptureStderr();
            EXPECT_EQ(r.request(base), quorix::QEDI_RET_NOT_SUPPORTED) << r.what;
            EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << r.what;
            EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << r.what;
            EXPECT_EQ(base.cachedCycleCount, 77) << r.what;
            EXPECT_EQ(base.cachedProgramCounter, 0x40) << r.what;
            // -1 means that no step is pending. With the empty list and the id counter still at 0,
            // it shows that the default step did not begin and then back out.
            EXPECT_EQ(base.stepBreakpointId, -1) << r.what;
            EXPECT_TRUE(base.programBreakpoints.empty()) << r.what;
            EXPECT_EQ(base.lastBreakpointId, 0u) << r.what;
        }
    }
}

// The log shows how far each request got. Mode 2 and reset level 1 are refused with no call made,
// a run in mode 1 after the mode was asked, and 2 instructions also only after the mode check.
// Stopping never asks the mode, so it works whether the simulation is running or not.
TEST(QEDIExecution, RequestsAreCheckedInOrderThenPassedToTheSimulation) {
    const struct {
        const char* what;
        // What the simulation reports as its mode: 0 is stopped and 1 is running.
        unsigned int mode;
        // What the simulation answers to a request that reaches it. The refused rows use unusual
        // codes to show that the answer is returned unchanged.
        quorix::QEDIReturn_t simulationAnswer;
        Request request;
        quorix::QEDIReturn_t result;
        Lines calls;
    } cases[] = {
        {"mode 2",
         0,
         quorix::QEDI_RET_OK,
         [](loom::QEDIBase& b) { return b.QEDIExecChangeMode(2); },
         quorix::QEDI_RET_BAD_VALUE,
         {}},
        {"mode run while running",
         1,
         quorix::QEDI_RET_OK,
         [](loom::QEDIBase& b) { return b.QEDIExecChangeMode(1); },
         quorix::QEDI_RET_TARGET_BUSY,
         {"getExecMode"}},
        {"mode run",
         0,
         quorix::QEDI_RET_OK,
         [](loom::QEDIBase& b) { return b.QEDIExecChangeMode(1); },
         quorix::QEDI_RET_OK,
         {"getExecMode", "run"}},
        {"mode stop",
         0,
         quorix::QEDI_RET_OK,
         [](loom::QEDIBase& b) { return b.QEDIExecChangeMode(0); },
         quorix::QEDI_RET_OK,
         {"stop"}},
        {"halt while running",
         1,
         quorix::QEDI_RET_OK,
         [](loom::QEDIBase& b) { return b.QEDIExecHalt(); },
         quorix::QEDI_RET_OK,
         {"stop"}},
        {"run refused",
         0,
         quorix::QEDI_RET_CODE_7,
         [](loom::QEDIBase& b) { return b.QEDIExecRun(); },
         quorix::QEDI_RET_CODE_7,
         {"getExecMode", "run"}},
        {"second flag",
         0,
         quorix::QEDI_RET_OK,
         [](loom::QEDIBase& b) { return b.QEDIExecSingleStep(1, false, true); },
         quorix::QEDI_RET_BAD_VALUE,
         {}},
        {"step while running",
         1,
         quorix::QEDI_RET_OK,
         [](loom::QEDIBase& b) { return b.QEDIExecSingleStep(5, true, false); },
         quorix::QEDI_RET_TARGET_BUSY,
         {"getExecMode"}},
        {"5 cycles",
         0,
         quorix::QEDI_RET_OK,
         [](loom::QEDIBase& b) { return b.QEDIExecSingleStep(5, true, false); },
         quorix::QEDI_RET_OK,
         {"getExecMode", "stepCycle 5"}},
        {"2 instructions",
         0,
         quorix::QEDI_RET_OK,
         [](loom::QEDIBase& b) { return b.QEDIExecSingleStep(2, false, false); },
         quorix::QEDI_RET_BAD_VALUE,
         {"getExecMode"}},
        {"reset level 1",
         0,
         quorix::QEDI_RET_OK,
         [](loom::QEDIBase& b) { return b.QEDIExecResetTarget(1); },
         quorix::QEDI_RET_BAD_VALUE,
         {}},
        {"reset",
         0,
         quorix::QEDI_RET_OK,
         [](loom::QEDIBase& b) { return b.QEDIExecResetTarget(0); },
         quorix::QEDI_RET_OK,
         {"reset 0"}},
        {"reset refused",
         0,
         quorix::QEDI_RET_CODE_6,
         [](loom::QEDIBase& b) { return b.QEDIExecResetTarget(0); },
         quorix::QEDI_RET_CODE_6,
         {"reset 0"}},
    };
    for (const auto& c : cases) {
        // A new rig for each case, so the call log begins empty and no pending step carries over.
        ExecutionRig rig(kExecution);
        rig.system.execMode = c.mode;
        rig.system.status = c.simulationAnswer;
        EXPECT_EQ(c.request(rig.base), c.result) << c.what;
        EXPECT_EQ(rig.system.calls, c.calls) << c.what;
    }
}

struct UserStepper {
    Lines steps;
    quorix::QEDIReturn_t step(unsigned int count, signed char cycles, signed char secondFlag) {
        // The two flags arrive as signed char; to_string promotes them to int, so true is written
        // as "1" and not as a control character.
        steps.push_back(std::to_string(count) + "," + std::to_string(cycles) + "," +
                        std::to_string(secondFlag));
        return quorix::QEDI_RET_CODE_10;
    }
};

// The request is wrong twice over: the simulation is running, and the second flag is set, which
// the debug interface itself refuses. Getting the stepper's own code back, with an empty call log,
// proves that neither check came first.
TEST(QEDIExecution, AComponentThatStepsItselfIsAskedBeforeAnyCheck) {
    ExecutionRig rig(kExecution);
    rig.system.execMode = 1;
    UserStepper stepper;
    loom::bindBehaviour<&UserStepper::step>(rig.component.userImpl.connector.QEDIExecSingleStep, &stepper);
    EXPECT_EQ(rig.base.QEDIExecSingleStep(3, true, true), quorix::QEDI_RET_CODE_10);
    EXPECT_EQ(stepper.steps, Lines{"3,1,1"});
    EXPECT_TRUE(rig.system.calls.empty());
}

// Writes the count even when it answers with an error, so a caller has to go by the answer and not
// by the value.
struct InstructionCounter {
    quorix::QEDIReturn_t answer = quorix::QEDI_RET_OK;
    quorix::QEDIReturn_t count(unsigned long& value) {
        value = 1234;
        return answer;
    }
};

TEST(QEDIExecution, AStepByInstructionCountEndsAtTheNextStop) {
    ExecutionRig rig(kExecution);
    InstructionCounter counter;
    loom::bindBehaviour<&InstructionCounter::count>(rig.component.qedi.connector.GetInstructionCount,
                                                    &counter);

    // With an instruction counter bound, the step notes the starting count and runs, and no
    // breakpoint is stored. The pending step is then marked by id 0, which differs from the -1 of
    // no step.
    EXPECT_EQ(rig.base.QEDIExecSingleStep(1, false, false), quorix::QEDI_RET_OK);
    EXPECT_EQ(rig.system.calls, (Lines{"getExecMode", "run"}));
    EXPECT_EQ(rig.base.stepStartInstructionCount, 1234u);
    EXPECT_EQ(rig.base.stepBreakpointId, 0);
    EXPECT_TRUE(rig.base.programBreakpoints.empty());
    EXPECT_EQ(rig.base.QEDIExecSingleStep(1, false, false), quorix::QEDI_RET_TARGET_BUSY);

    // The stop reported by the simulation ends the pending step; the same request that was just
    // refused as busy is accepted after it.
    rig.system.qediExec.connector.callbackModeChangeStop();
    EXPECT_EQ(rig.base.QEDIExecSingleStep(1, false, false), quorix::QEDI_RET_OK);

    ExecutionRig refused(kExecution);
    // Both rigs are bound to this one counter, so its answer may change only now that the first
    // rig has finished stepping.
    counter.answer = quorix::QEDI_RET_CODE_6;
    loom::bindBehaviour<&InstructionCounter::count>(refused.component.qedi.connector.GetInstructionCount,
                                                    &counter);
    EXPECT_EQ(refused.base.QEDIExecSingleStep(1, false, false), quorix::QEDI_RET_CODE_6);
    // A count that cannot be read ends the request before run, and its code is passed on. There is
    // no fallback to a step by breakpoint.
    EXPECT_EQ(refused.system.calls, Lines{"getExecMode"});
    EXPECT_EQ(refused.base.stepBreakpointId, -1);
}

// With no instruction counter bound, the step becomes a stored breakpoint that the next stop
// removes.
TEST(QEDIExecution, AStepByBreakpointStoresATemporaryBreakpointAtTheProgramCounter) {
    ExecutionRig rig(kExecution);
    // Ids are handed out by counting up from here, so the step must get 7. Starting from 6 rather
    // than 0 shows that the counter is really used.
    rig.base.lastBreakpointId = 6;
    EXPECT_EQ(rig.base.QEDIExecSingleStep(1, false, false), quorix::QEDI_RET_OK);
    EXPECT_EQ(rig.system.calls, (Lines{"getExecMode", "run"}));

    // An ASSERT, because the code below indexes the first element.
    ASSERT_EQ(rig.base.programBreakpoints.size(), 1u);
    // The packed request's 64-bit address is copied before it is compared.
    const loom::QEDIBase::Breakpoint& step = rig.base.programBreakpoints[0];
    EXPECT_EQ(step.id, 7u);
    EXPECT_EQ(rig.base.stepBreakpointId, 7);
    EXPECT_EQ(step.request.type, quorix::QEDI_BPT_INST_STEP);
    EXPECT_EQ(step.request.address.memorySpaceId, 0u);
    EXPECT_EQ(uint64_t{step.request.address.address}, kStepProgramCounter);
    EXPECT_EQ(step.request.enabled, 1u);
    EXPECT_EQ(step.request.temporary, 1u);
    EXPECT_EQ(step.request.useFormalCondition, 1);
    EXPECT_EQ(step.request.conditionOperator, 0u);
    EXPECT_EQ(step.request.triggerType, 0);
    // One sum covers four unsigned fields that must all start at zero.
    EXPECT_EQ(step.valueBitWidth + step.valueByteWidth + step.counter + step.lastValue, 0u);

    // The refused step must not store a second breakpoint next to the pending one.
    EXPECT_EQ(rig.base.QEDIExecSingleStep(1, false, false), quorix::QEDI_RET_TARGET_BUSY);
    EXPECT_EQ(rig.base.programBreakpoints.size(), 1u);
}

TEST(QEDIExecution, AStepBreakpointGoesWhenRunFails) {
    for (const bool counted : {false, true}) {
        ExecutionRig rig(kExecution);
        rig.system.status = quorix::QEDI_RET_CODE_7;
        InstructionCounter counter;
        if (counted)
            loom::bindBehaviour<&InstructionCounter::count>(rig.component.qedi.connector.GetInstructionCount,
                                                            &counter);
        EXPECT_EQ(rig.base.QEDIExecSingleStep(1, false, false), quorix::QEDI_RET_CODE_7);
        // With a counter bound, a run that fails is tried once more before the step gives up;
        // without one there is a single attempt. Either way the simulation's code is returned, and
        // no breakpoint or pending step remains.
        const Lines runs = counted ? Lines{"getExecMode", "run", "run"} : Lines{"getExecMode", "run"};
        EXPECT_EQ(rig.system.calls, runs);
        EXPECT_TRUE(rig.base.programBreakpoints.empty());
        EXPECT_EQ(rig.base.stepBreakpointId, -1);
    }
}

// When the register map has a program counter register, its value decides the address, in place of
// the fixed one seen in the earlier breakpoint test.
TEST(QEDIExecution, AStepBreakpointSitsAtTheProgramCounterRegister) {
    ExecutionRig rig(kExecution);
    // Needs more than 32 bits, so an address cut to 32 bits on the way would be noticed.
    uint64_t pc = 0x1234'5678'9abc;
    loom::QEDIRegisterTableEntry entry = regtest::registerEntry("PC_MEMSPACE", "Core", 3, 64);
    entry.hasAccessFuncs = 1;
    // Reads go to the local variable, which has to stay alive for as long as the rig may step.
    const loom::QEDIRegisterAccessFuncs access = regtest::variableAccess(&pc);
    rig.base.buildRegisterMap(&entry, 1, &access, 1, nullptr, 0, nullptr, 0);

    EXPECT_EQ(rig.base.QEDIExecSingleStep(1, false, false), quorix::QEDI_RET_OK);
    ASSERT_EQ(rig.base.programBreakpoints.size(), 1u);
    EXPECT_EQ(uint64_t{rig.base.programBreakpoints[0].request.address.address}, pc);
}

// A stop of any kind listed ends the step, even one caused by another breakpoint, while a report
// of running or a failed reset leaves it pending. The debugger hears of these stops, except for
// the step's own breakpoint, which sends no mode change.
TEST(QEDIExecution, APendingStepEndsAtTheNextReportedStopOrAReset) {
    const struct {
        const char* what;
        // The id is passed in because it is known only once the step has begun.
        std::function<void(ExecutionRig&, uint32_t stepId)> report;
        // Whether the step is over after the report. It decides three checks: the pending id, the
        // stored breakpoint and the answer to a further step.
        bool ends;
        Lines heard;
    } cases[] = {
        {"stop",
         [](ExecutionRig& r, uint32_t) { r.system.qediExec.connector.callbackModeChangeStop(); },
         true,
         {"modeChange(0,0)"}},
        {"own breakpoint", [](ExecutionRig& r, uint32_t id) { r.base.callbackBreakpointHit(id); }, true, {}},
        {"other breakpoint",
         [](ExecutionRig& r, uint32_t) { r.base.callbackBreakpointHit(9); },
         true,
         {"modeChange(2,9)"}},
        {"mode Bpt",
         [](ExecutionRig& r, uint32_t) { r.base.callbackModeChange(2, 9); },
         true,
         {"modeChange(2,9)"}},
        {"mode Error",
         [](ExecutionRig& r, uint32_t) { r.base.callbackModeChange(3, 0); },
         true,
         {"modeChange(3,0)"}},
        {"reset",
         [](ExecutionRig& r, uint32_t) { EXPECT_EQ(r.base.QEDIExecResetTarget(0), quorix::QEDI_RET_OK); },
         true,
         {}},
        {"mode Run",
         [](ExecutionRig& r, uint32_t) { r.base.callbackModeChange(1, 0); },
         false,
         {"modeChange(1,0)"}},
        {"run",
         [](ExecutionRig& r, uint32_t) { r.system.qediExec.connector.callbackModeChangeRun(); },
         false,
         {"modeChange(1,0)"}},
        {"refused reset",
         [](ExecutionRig& r, uint32_t) {
             r.system.status = quorix::QEDI_RET_CODE_6;
             r.base.QEDIExecResetTarget(0);
             // Put back so that a further step would succeed if the pending one had wrongly been
             // ended; the busy answer then has just one possible cause.
             r.system.status = quorix::QEDI_RET_OK;
         },
         false,
         {}},
    };
    for (const auto& c : cases) {
        ExecutionRig rig(kExecution);
        FakeDebuggerCallback debugger;
        const EnableFlags modes = flagsWith({quorix::kFlagModeChange});
        rig.base.QEDIXfaceAddCallback(&debugger, modes.data());
        ASSERT_EQ(rig.base.QEDIExecSingleStep(1, false, false), quorix::QEDI_RET_OK);
        // The pending id is signed to make room for -1, while breakpoint ids are unsigned. The
        // cast is sound because the step was accepted just above, so an id is present.
        const auto stepId = static_cast<uint32_t>(rig.base.stepBreakpointId);

        c.report(rig, stepId);
        EXPECT_EQ(debugger.lines(), c.heard) << c.what;
        EXPECT_EQ(rig.base.stepBreakpointId, c.ends ? -1 : static_cast<int32_t>(stepId)) << c.what;
        EXPECT_EQ(rig.base.programBreakpoints.size(), c.ends ? 0u : 1u) << c.what;
        EXPECT_EQ(rig.base.QEDIExecSingleStep(1, false, false),
                  c.ends ? quorix::QEDI_RET_OK : quorix::QEDI_RET_TARGET_BUSY)
            << c.what;
    }
}

// Hit counters return to 0, and a breakpoint on a register also reads its register again:
// lastValue goes from 0x11 to 0x55, the current content. Left at 0x11, it would still describe the
// time before the reset.
TEST(QEDIExecution, AResetClearsTheCachesAndRestartsTheBreakpoints) {
    ExecutionRig rig(kExecution);
    uint32_t watched = 0x55;
    // The breakpoint below refers to this register by its number, 0.
    rig.base.AddRegister(regtest::registerEntry("R", "Default", 0, 32), regtest::variableAccess(&watched));
    loom::QEDIBase::Breakpoint program;
    program.id = 1;
    program.counter = 3;
    // The list stores a copy, so the checks at the end read the list and not this local.
    rig.base.programBreakpoints.push_back(program);
    loom::QEDIBase::Breakpoint onRegister;
    onRegister.id = 2;
    onRegister.request.type = quorix::QEDI_BPT_REGISTER;
    onRegister.request.regNumber = 0;
    onRegister.counter = 4;
    onRegister.lastValue = 0x11;
    rig.base.registerBreakpoints.push_back(onRegister);
    rig.base.cachedCycleCount = 500;
    rig.base.cachedProgramCounter = 0x40;

    EXPECT_EQ(rig.base.QEDIExecResetTarget(0), quorix::QEDI_RET_OK);
    // The two caches have different marks for being empty: -2 for the cycle count and -1 for the
    // program counter.
    EXPECT_EQ(rig.base.cachedCycleCount, -2);
    EXPECT_EQ(rig.base.cachedProgramCounter, -1);
    EXPECT_EQ(rig.base.programBreakpoints[0].counter, 0u);
    EXPECT_EQ(rig.base.registerBreakpoints[0].counter, 0u);
    EXPECT_EQ(rig.base.registerBreakpoints[0].lastValue, 0x55u);
}

// The load is handed over only if the simulation implements both behaviours and answers yes. If
// either is absent, the question is not even asked and the load runs directly.
TEST(QEDIExecution, AnApplicationLoadsOnTheSimulationsSideWhenItAsks) {
    const struct {
        const char* what;
        std::initializer_list<std::string> behaviours;
        bool proxyingOK;
        // What the simulation answers to the hand-over. An error here wins over the load's own
        // result, even though the log shows that the load did run.
        quorix::QEDIReturn_t handOverAnswer;
        quorix::QEDIReturn_t result;
        // In a hand-over the load is logged before "runRunnable", since it runs inside that call
        // and the simulation makes its own entry afterwards.
        Lines calls;
    } cases[] = {
        {"handed over",
         {"getProxyingOK", "runRunnable"},
         true,
         quorix::QEDI_RET_OK,
         quorix::QEDI_RET_CODE_10,
         {"getProxyingOK", "load a.elf 1 0", "runRunnable"}},
        {"hand-over refused",
         {"getProxyingOK", "runRunnable"},
         true,
         quorix::QEDI_RET_CODE_7,
         quorix::QEDI_RET_CODE_7,
         {"getProxyingOK", "load a.elf 1 0", "runRunnable"}},
        {"not asked for",
         {"getProxyingOK", "runRunnable"},
         false,
         quorix::QEDI_RET_OK,
         quorix::QEDI_RET_CODE_10,
         {"getProxyingOK", "load a.elf 1 0"}},
        {"nothing runs runnables",
         {"getProxyingOK"},
         true,
         quorix::QEDI_RET_OK,
         quorix::QEDI_RET_CODE_10,
         {"load a.elf 1 0"}},
        {"no question",
         {"runRunnable"},
         true,
         quorix::QEDI_RET_OK,
         quorix::QEDI_RET_CODE_10,
         {"load a.elf 1 0"}},
    };
    for (const auto& c : cases) {
        ExecutionRig rig(c.behaviours);
        rig.system.proxyingOK = c.proxyingOK;
        rig.system.status = c.handOverAnswer;
        // Differs from the OK of the hand-over, so the result tells whose answer was returned:
        // CODE_10 is the load's, also when the hand-over itself went well.
        rig.base.loadResult = quorix::QEDI_RET_CODE_10;
        EXPECT_EQ(rig.base.QEDIExecLoadApplication("a.elf", true, false, nullptr), c.result) << c.what;
        EXPECT_EQ(rig.system.calls, c.calls) << c.what;
    }
}

TEST(QEDIExecution, ARunnableThatDidNotRunAnswersAGeneralError) {
    std::vector<std::string> loads;
    ExecutionBase base(nullptr, &loads);
    // Set to OK beforehand, so the general error read before run cannot have come from the load.
    base.loadResult = quorix::QEDI_RET_OK;
    // Constructing a runnable only stores the request. The load happens in run, which leaves its
    // outcome for result to return.
    loom::QEDIExecLoadApplicationRunnable load(base, "a.elf", false, true, nullptr);
    char response[8] = {};
    loom::QEDIXfaceBypassRunnable bypass(base, 16, "GetProfiledRegs", sizeof response, response);
    EXPECT_EQ(load.result(), quorix::QEDI_RET_GENERAL_ERROR);
    EXPECT_EQ(bypass.result(), quorix::QEDI_RET_GENERAL_ERROR);

    load.run();
    bypass.run();
    EXPECT_EQ(load.result(), quorix::QEDI_RET_OK);
    // Exactly one entry, so neither the constructor nor result performed a load. The "0 1" shows
    // that the two flags kept their order on the way through the runnable.
    EXPECT_EQ(loads, Lines{"load a.elf 0 1"});
    EXPECT_EQ(bypass.result(), quorix::QEDI_RET_OK);
}

}  // namespace
}  // namespace qedi_test
