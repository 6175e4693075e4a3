// Instance 1: simulation time through the control, run and stop with their
// refusals, OPAL_SIMULATION_TIME_EVENT on every change, and instances that
// follow it: a time event delivered while their subscription waits, and
// their waits from another thread.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "opal/core/opal_error_exception.h"
#include "tests/rvx/opal/global_events_test_support.h"

namespace {

using namespace rvx_opal_test;
using opal::r0main::E_not_supported_while_instance_is_blocked;
using opal::r0main::E_ok;
using opal::r0main::OpalErrorCode;

class SimulationTimeTest : public ::testing::Test, protected OpalServicesFixture {
protected:
    // The control is a member of this class and is destroyed before the base class, so the time
    // service must let go of its address first.
    ~SimulationTimeTest() override { time.setControl(nullptr); }

    // "simulationTime_run" or "simulationTime_stop" from the client; the
    // answer's code.
    OpalErrorCode send(const char* method) {
        // The request is addressed to instance 1, the simulation time instance. Its error code is
        // read as soon as sendRequest returns, so the answer has to be in by then.
        OpalOutgoingRequest request;
        request.beginRequest(method, 1);
        client.reportingCaller.sendRequest(request);
        return request.errorCode;
    }

    FakeSimulationControl control;
    TestInstance client{router, "test.client"};
};

TEST_F(SimulationTimeTest, ListedAndAnsweringTimeWithOrWithoutAControl) {
    EXPECT_EQ(client.getInstanceName(1), "framework.SimulationTime");
    // Each starting value differs from the expected answer, so the checks fail if the request
    // leaves one of them unwritten.
    uint64_t ticks = 7;
    uint64_t tickHz = 0;
    bool running = true;
    EXPECT_EQ(client.requestSimulationTime(1, ticks, tickHz, running), E_ok);
    EXPECT_EQ(ticks, 0u);
    // 10^12 ticks a second makes one tick a picosecond; this is answered even with no control set.
    EXPECT_EQ(tickHz, 1000000000000u);
    EXPECT_FALSE(running);

    control.currentTicks = 5000;
    control.isRunning = true;
    time.setControl(&control);
    EXPECT_EQ(client.requestSimulationTime(1, ticks, tickHz, running), E_ok);
    EXPECT_EQ(ticks, 5000u);
    EXPECT_TRUE(running);
    EXPECT_EQ(client.getSimulationTicks(), 5000u);
}

TEST_F(SimulationTimeTest, RunAndStopGoToTheControlAndRefusalsSayWhy) {
    EXPECT_EQ(send("simulationTime_run"), E_not_supported_while_instance_is_blocked);
    EXPECT_NE(client.requestSender.getLastErrorText().find("There is no simulation to run."),
              std::string::npos);
    // With no control, a run is refused but a stop succeeds, as nothing is running anyway.
    EXPECT_EQ(send("simulationTime_stop"), E_ok);

    time.setControl(&control);
    EXPECT_EQ(send("simulationTime_run"), E_ok);
    control.runRefusal = "A lockSimState token keeps the simulation stopped.";
    EXPECT_EQ(send("simulationTime_run"), E_not_supported_while_instance_is_blocked);
    // The control's own refusal text has to reach the client inside the error text, not just the
    // code.
    EXPECT_NE(client.requestSender.getLastErrorText().find(control.runRefusal), std::string::npos);
    EXPECT_EQ(send("simulationTime_stop"), E_ok);
    // The refused run counts too, because it reached the control; the first run and the first stop
    // were sent before the control was set and do not count.
    EXPECT_EQ(control.runs, 2);
    EXPECT_EQ(control.stops, 1);
}

TEST_F(SimulationTimeTest, EveryChangeOfTheRunStateIsOneEvent) {
    int events = 0;
    client.setSimulationTimeCallback([&](uint64_t, const auto&, uint64_t, uint64_t, bool, std::string&) {
        ++events;
        return E_ok;
    });
    EXPECT_FALSE(client.isSimulationRunning());
    // From the initial stopped state, the first, third and fifth values are changes and the second
    // and fourth are repeats, which gives the 3 events expected below.
    for (bool running : {true, true, false, false, true}) {
        time.runStateChanged(running);
        // The event is delivered on this thread, so it has to be drained before the client's view
        // of the state is checked.
        router.drainCurrentThread();
        EXPECT_EQ(client.isSimulationRunning(), running);
    }
    EXPECT_EQ(events, 3);
}

TEST_F(SimulationTimeTest, ATimeEventDeliveredWhileTheSubscriptionWaitsTakesTheLock) {
    time.setControl(&control);
    // Asked for the state while the subscription waits for its answer, the
    // export layer starts running: the event reaches the instance first.
    control.onRunningAsked = [this] {
        control.isRunning = true;
        time.runStateChanged(true);
    };
    int events = 0;
    client.setSimulationTimeCallback([&](uint64_t, const auto&, uint64_t, uint64_t, bool, std::string&) {
        // A nested question on the delivering thread answers from the flags.
        EXPECT_TRUE(client.isSimulationRunning());
        ++events;
        return E_ok;
    });
    // No drain was called: the event arrived while setSimulationTimeCallback was still waiting,
    // and the answer that followed it did not count as a second one.
    EXPECT_EQ(events, 1);
    EXPECT_TRUE(client.isSimulationRunning());
    EXPECT_TRUE(client.sawRunning);
}

TEST_F(SimulationTimeTest, WaitsFromAnotherThreadEndOnTheEvents) {
    time.setControl(&control);
    // These hooks report the change of state while the control handles the request, which produces
    // the event that the waiting thread needs.
    control.onRun = [this] {
        control.isRunning = true;
        time.runStateChanged(true);
    };
    control.onStop = [this] {
        control.isRunning = false;
        time.runStateChanged(false);
    };
    // Atomic because this thread polls it while the other one writes it. The plain flags are read
    // only after the join, and each starts opposite to its expected result.
    std::atomic<bool> done{false};
    bool stoppedAtOnce = true;
    bool stopped = false;
    bool timedOut = true;
    // The blocking calls need a thread of their own, as this one must keep processing messages in
    // the loop below for the waits to end.
    std::thread debugger = opal_instance_test::programThread([&] {
        stoppedAtOnce = client.simulationTimeStopAndWait();  // not running: nothing sent
        client.simulationTimeRunAndWait();
        stopped = client.simulationTimeStopAndWait();
        control.onStop = nullptr;  // a stop that never comes
        timedOut = client.simulationTimeStopAndWaitFor(0.05);
        done = true;
    });
    while (!done) router.processPendingMessages(true);
    debugger.join();
    EXPECT_FALSE(stoppedAtOnce);
    EXPECT_TRUE(stopped);
    // With the hook cleared no stop event comes, so the wait gives up after 0.05 seconds and
    // returns false.
    EXPECT_FALSE(timedOut);
    EXPECT_EQ(control.runs, 1);
    // Of the three stop calls the first sent nothing, so the waiting one and the timed one make up
    // the 2.
    EXPECT_EQ(control.stops, 2);
}

}  // namespace
