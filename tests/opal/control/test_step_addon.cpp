// The step add-on: the counters' functions with their defaults and unit
// check, and synchronous steps run through a fake instance 1 and answered
// by the instance when simulation time stops.
#include <gtest/gtest.h>

#include "opal/control/opal_instance_step.h"
#include "tests/opal/control/control_test_support.h"
#include "tests/opal/events/event_test_support.h"

namespace {

using namespace opal_control_test;

const char kUnitRefused[] = R"(E_unit_not_supported: The unit must be one of "instruction" or "cycle")";

// A target with the event add-on (source "INST") and the step add-on, and
// instance 1 steered by control.
struct StepFixture : opal_events_test::EventFixture {
    StepFixture() { services.time.setControl(&control); }
    ~StepFixture() { services.time.setControl(nullptr); }

    void install(DelegateLog& log) {
        addon.setRemainingStepsSetDelegate(&log, &DelegateLog::setSteps);
        addon.setRemainingStepsGetDelegate(&log, &DelegateLog::getSteps);
        addon.setStepCounterValueGetDelegate(&log, &DelegateLog::getSteps);
    }
    // An event buffer of INST at the target; its id.
    uint64_t createBuffer() {
        const Answer answer = call(
            "eventBuffer_create", "{eventStreamInfos:[{sInstId:" + std::to_string(target.getInstId()) +
                                      ",evSrcId:0}],ebcInstId:" + std::to_string(receiver.getInstId()) + "}");
        const size_t at = answer.text.find("\"evBufId\":");
        return at == std::string::npos ? ~uint64_t{0} : std::stoull(answer.text.substr(at + 10));
    }

    rvx_opal_test::FakeSimulationControl control;
    OpalInstanceStep addon{&target};
};

TEST(Step, ArgumentsDefaultUnitsCompareExactlyAndDelegatesAnswer) {
    const std::vector<CallCase> cases = {
        {"no arguments: 1 instruction", "step_setup", "{}", E_ok, false, "null", {"set(1,instruction)"}},
        {"steps 0 passes unchanged", "step_setup", "{steps:0}", E_ok, false, "null", {"set(0,instruction)"}},
        {"cycles", "step_setup", "{steps:5,unit:'cycle'}", E_ok, false, "null", {"set(5,cycle)"}},
        {"the case of the unit counts", "step_setup", "{unit:'Instruction'}", E_ok, false, kUnitRefused, {}},
        {"steps as a String",
         "step_setup",
         "{steps:'x'}",
         E_ok,
         false,
         R"(E_argument_type_mismatch: Cannot convert non-numeric type to Number. {"name":"steps"})",
         {}},
        {"a failing set",
         "step_setup",
         "{}",
         E_io_error,
         false,
         "E_io_error: Failed to set the remaining step count",
         {"set(1,instruction)"}},
        {"remaining", "step_getRemainingSteps", "{}", E_ok, false, "42", {"get(instruction)"}},
        {"a failing remaining",
         "step_getRemainingSteps",
         "{}",
         E_io_error,
         false,
         "E_io_error: Failed to get the remaining step count",
         {"get(instruction)"}},
        {"counter in cycles",
         "step_getStepCounterValue",
         "{unit:'cycle'}",
         E_ok,
         false,
         "42",
         {"get(cycle)"}},
        {"counter in an unknown unit",
         "step_getStepCounterValue",
         "{unit:'ns'}",
         E_ok,
         false,
         kUnitRefused,
         {}},
        {"a failing counter",
         "step_getStepCounterValue",
         "{}",
         E_io_error,
         false,
         "E_io_error: Failed to get the step count",
         {"get(instruction)"}},
        {"setup without an id", "step_syncStepSetup", "{}", E_ok, false, "{}", {}},
        {"setup with an unknown id",
         "step_syncStepSetup",
         "{evBufId:5}",
         E_ok,
         false,
         "E_unknown_event_buffer_id: Unknown event buffer id (in step_syncStepSetup())",
         {}},
        {"a step in an unknown unit", "step_syncStep", "{unit:'cycles'}", E_ok, false, kUnitRefused, {}},
        {"a step whose set fails sends nothing",
         "step_syncStep",
         "{steps:2}",
         E_io_error,
         false,
         "E_io_error: Failed to set the remaining step count",
         {"set(2,instruction)"}},
    };
    runCases<StepFixture>(cases, [](StepFixture& f, DelegateLog& log) { f.install(log); });
}

TEST(Step, DefaultDelegatesAnswerNotImplementedAndARefusedSetupStoresNothing) {
    StepFixture f;
    EXPECT_EQ(f.call("step_setup").text, "E_not_implemented: Failed to set the remaining step count");
    EXPECT_EQ(f.call("step_getRemainingSteps").text,
              "E_not_implemented: Failed to get the remaining step count");
    EXPECT_EQ(f.call("step_syncStepSetup", "{evBufId:5}").code, E_unknown_event_buffer_id);
    EXPECT_EQ(f.addon.syncStepEventBufferId(), OpalInstanceStep::kNoEventBuffer);
    EXPECT_EQ(f.call("step_syncStepSetup").text, "{}");
    EXPECT_EQ(f.addon.syncStepEventBufferId(), OpalInstanceStep::kNoEventBuffer);
    EXPECT_EQ(f.control.runs, 0);
}

TEST(Step, ASyncStepWhileTimeRunsIsRefusedAndSetsNoCount) {
    StepFixture f;
    DelegateLog log;
    f.install(log);
    f.control.isRunning = true;
    EXPECT_EQ(f.call("step_syncStep", "{steps:3}").text,
              "E_stepping_blocked: Cannot synchronously single step when simulation time is running.");
    // A count set here would stop the next run of whoever runs it.
    EXPECT_TRUE(log.calls.empty());
    EXPECT_EQ(f.control.runs, 0);
    EXPECT_EQ(f.target.deferredStepRequestId, ~uint64_t{0});
}

TEST(Step, ASyncStepIsRefusedWhileEitherTheEventsOrInstance1SayTimeRuns) {
    struct Case {
        const char* what;
        bool eventSaysRunning;
        bool instance1SaysRunning;
    };
    const Case cases[] = {
        {"run answered, its event not yet here", false, true},
        {"stop answered, its event not yet here", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StepFixture f;
        DelegateLog log;
        f.install(log);
        // A first step subscribes the target to the run state's events; a
        // step taken by mistake would be answered the same way.
        f.control.onRun = [&] {
            f.services.time.runStateChanged(true);
            f.services.time.runStateChanged(false);
        };
        ASSERT_EQ(f.call("step_syncStep").text, R"({"events":[]})");
        if (c.eventSaysRunning) {
            f.services.time.runStateChanged(true);
            f.services.router.drainCurrentThread();
        }
        f.control.isRunning = c.instance1SaysRunning;
        EXPECT_EQ(f.call("step_syncStep").text,
                  "E_stepping_blocked: Cannot synchronously single step when simulation time is running.");
        EXPECT_EQ(f.control.runs, 1);
        EXPECT_EQ(f.target.deferredStepRequestId, ~uint64_t{0});
    }
}

TEST(Step, ASyncStepIsAnsweredOnceAtTheStopWithTheBuffersRecords) {
    StepFixture f;
    DelegateLog log;
    f.install(log);
    const uint64_t evBufId = f.createBuffer();
    ASSERT_EQ(f.call("step_syncStepSetup", "{evBufId:" + std::to_string(evBufId) + "}").text, "{}");
    // The steps run: one event into the buffer, then time runs and stops.
    f.control.onRun = [&] {
        f.emit(7, 9);
        f.services.time.runStateChanged(true);
        f.services.time.runStateChanged(false);
    };
    const Answer answer = f.call("step_syncStep", "{steps:10}");
    EXPECT_EQ(answer.text, R"({"events":[{"fields":{"ADDR":9,"DELTA":-2,"FLAG":true,"NAME":"ab"},"time":7,)"
                           R"("esInfoId":0}]})");
    // The count ends with the answer, whatever stopped time first.
    EXPECT_EQ(log.calls, (std::vector<std::string>{"set(10,instruction)", "set(0,instruction)"}));
    EXPECT_EQ(f.control.runs, 1);
    EXPECT_EQ(f.target.deferredStepRequestId, ~uint64_t{0});
}

TEST(Step, ABufferMadeLaterUnderTheChosenIdIsNotTheStepsBuffer) {
    StepFixture f;
    DelegateLog log;
    f.install(log);
    f.receiver.watch("ebc_default");
    const std::string chosen = std::to_string(f.createBuffer());
    ASSERT_EQ(f.call("step_syncStepSetup", "{evBufId:" + chosen + "}").text, "{}");
    ASSERT_EQ(f.call("eventBuffer_destroy", "{evBufId:" + chosen + "}").text, "null");
    // A buffer made for another use takes the freed id and collects a record.
    ASSERT_EQ(std::to_string(f.createBuffer()), chosen);
    f.control.onRun = [&] {
        f.emit(7, 9);
        f.services.time.runStateChanged(true);
        f.services.time.runStateChanged(false);
    };
    EXPECT_EQ(f.call("step_syncStep").text,
              "E_unknown_event_buffer_id: Unknown event buffer id (in OPAL_SIMULATION_TIME_EVENT)");
    // The record stays in the new buffer for its own flush.
    ASSERT_EQ(f.call("eventBuffer_flush", "{evBufId:" + chosen + "}").text, "null");
    f.services.router.drainCurrentThread();
    ASSERT_EQ(f.receiver.received.size(), 1u);
    EXPECT_NE(f.receiver.received[0].find("\"time\":7"), std::string::npos) << f.receiver.received[0];
}

TEST(Step, AnEarlierRunsEventsStillOnTheirWayDoNotAnswerTheStep) {
    // Time stands at 140 ps as the step is taken. Another run's events
    // arrive once the step is recorded, before the step's own run begins.
    struct Event {
        bool running;
        uint64_t time;
    };
    struct Case {
        const char* what;
        std::vector<Event> earlier;
    };
    const Case cases[] = {
        {"a stop", {{false, 140}}},
        {"a run from 100 ps and its stop", {{true, 100}, {false, 140}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StepFixture f;
        DelegateLog log;
        f.install(log);
        const uint64_t evBufId = f.createBuffer();
        ASSERT_EQ(f.call("step_syncStepSetup", "{evBufId:" + std::to_string(evBufId) + "}").text, "{}");
        f.control.currentTicks = 140;
        f.control.onRun = [&] {
            std::string error;
            for (const Event& event : c.earlier)
                f.target.ec_OpalInstance_OPAL_SIMULATION_TIME_EVENT(
                    0, {{"RUNNING", OpalValue::fromBool(event.running)}}, event.time, 1, false, error);
            EXPECT_EQ(log.calls, std::vector<std::string>{"set(10,instruction)"});
            // The step's own run, from 140 ps.
            f.services.time.runStateChanged(true);
            f.emit(7, 9);
            f.control.currentTicks = 150;
            f.services.time.runStateChanged(false);
        };
        // Answered at its own run's stop, with what that run recorded.
        EXPECT_EQ(
            f.call("step_syncStep", "{steps:10}").text,
            R"({"events":[{"fields":{"ADDR":9,"DELTA":-2,"FLAG":true,"NAME":"ab"},"time":7,"esInfoId":0}]})");
        EXPECT_EQ(log.calls, (std::vector<std::string>{"set(10,instruction)", "set(0,instruction)"}));
        EXPECT_EQ(f.target.deferredStepRequestId, ~uint64_t{0});
    }
}

TEST(Step, ARefusedRunIsAnsweredAtOnceAndNeverAgainAtTheNextStop) {
    StepFixture f;
    DelegateLog log;
    f.install(log);
    f.control.runRefusal = "Not now.";
    EXPECT_EQ(f.call("step_syncStep").text, "E_not_supported_while_instance_is_blocked: Not now.");
    EXPECT_EQ(f.target.deferredStepRequestId, ~uint64_t{0});
    EXPECT_EQ(log.calls, (std::vector<std::string>{"set(1,instruction)", "set(0,instruction)"}));
    // A later stop finds no record to answer.
    f.control.runRefusal.clear();
    f.services.time.runStateChanged(true);
    f.services.time.runStateChanged(false);
    f.services.router.drainCurrentThread();
    EXPECT_EQ(f.target.deferredStepRequestId, ~uint64_t{0});
}

}  // namespace
