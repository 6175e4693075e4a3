// Work and stop requests from other host threads.
#include "gen/rvx_simcontroller.h"
#include "rvx/rvx_layer.h"
#include "sc_test_support.h"
#include "tests/support/process_clock.h"
#include "tests/support/sc_harness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace rvx_test;
using rvx::rvx_simcontroller;
using sc_core::sc_time;
using zrk_test::runFor;
using zrk_test::runUntilStopped;
using zrk_test::scheduler;

// Keeps the simulation going, a beat every 1000 ticks, until the beat count
// reaches `stop_at`.
struct Heartbeat {
    // Atomic because the simulation counts the beats while other host threads read them.
    std::atomic<uint64_t> beats{0};
    // The largest 64-bit value, so the beats go on until a test lowers it.
    std::atomic<uint64_t> stop_at{~uint64_t{0}};
    // The count goes up before the comparison, so a stop_at of 0 ends the simulation at the very
    // next beat. The returned 1000 is the distance to the beat after this one.
    FunctionTimerCallback callback{[this] {
        if (++beats >= stop_at) sc_core::sc_stop();
        return uint64_t{1000};
    }};
    // Declared after the callback it points to, so it is created later and destroyed earlier.
    std::unique_ptr<Timer> timer{scheduler().createTimer("heartbeat", &callback)};
    Heartbeat() { timer->set(1000); }
};

// Atomic counters, because the debugger threads below poll them while the simulation raises the
// notifications.
struct StateRecorder : rvx::rvx_simcallback_if {
    std::atomic<int> running{0}, stopped{0}, debuggable{0};
    void notify_running() override { ++running; }
    void notify_stopped() override { ++stopped; }
    void notify_debuggable() override { ++debuggable; }
    void notify_idle() override {}
};

// Waits for `condition` on a host thread.
template <class Condition>
void wait_for(Condition condition) {
    zrk_test::awaitOrEnd(condition, std::chrono::seconds(30), "test_async: a host thread's condition");
}

// The delta count noted with each call shows whether the calls shared one pass; the order alone
// would not.
TEST(AsyncCallbacks, ThreeFromAForeignThreadRunInOrderInOnePass) {
    rvx::scheduler_mapping& m = scheduler();
    std::vector<int> order;
    std::vector<uint64_t> deltas;
    auto record = [&](int n) {
        order.push_back(n);
        deltas.push_back(sc_core::sc_delta_count());
    };
    FunctionCallback fourth([&] { record(4); });
    FunctionCallback first([&] { record(1); }), second([&] {
        record(2);
        m.addCallback(&fourth);  // queued during the pass: served in the same pass
    });
    FunctionCallback third([&] { record(3); });
    FunctionCallback removed([&] { record(99); });
    std::thread foreign([&] {
        m.addCallback(&first);
        m.addCallback(&removed);
        m.addCallback(&second);
        m.addCallback(&third);
        m.removeCallback(&removed);
    });
    // Joined before the simulation runs, so the four additions and the removal are complete and
    // the expected order does not depend on thread timing.
    foreign.join();
    runFor(sc_time::from_value(100));
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
    ASSERT_EQ(deltas.size(), 4u);
    // The delta count never goes down, so an equal first and last value means the two calls
    // between them had it as well.
    EXPECT_EQ(deltas.front(), deltas.back());
}

TEST(AsyncCallbacks, RemovalFromAnotherThreadWaitsForTheRunningCall) {
    rvx::scheduler_mapping& m = scheduler();
    // Keeps the simulation supplied with events until the foreign thread has finished its check
    // and sets stop_at to 0.
    Heartbeat heartbeat;
    std::atomic<bool> entered{false}, finished{false}, removed_after_finish{false};
    FunctionCallback slow([&] {
        entered = true;
        // Leaves the other thread time to ask for the removal while this call is still running.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        finished = true;
    });
    m.addCallback(&slow);
    std::thread foreign([&] {
        wait_for([&] { return entered.load(); });
        m.removeCallback(&slow);
        // Read right after removeCallback returns. Had the removal not waited for the call,
        // finished would normally still be false.
        removed_after_finish = finished.load();
        heartbeat.stop_at = 0;
    });
    runUntilStopped();
    foreign.join();
    EXPECT_TRUE(removed_after_finish);
}

TEST(AsyncCallbacks, CallbackMayRemoveItself) {
    rvx::scheduler_mapping& m = scheduler();
    int calls = 0;
    FunctionCallback* self = nullptr;
    FunctionCallback callback([&] {
        ++calls;
        // Here the removal comes from inside the running call, so it must not wait for that call
        // to end, or the thread would wait for itself.
        m.removeCallback(self);
    });
    self = &callback;
    m.addCallback(&callback);
    runFor(sc_time::from_value(10));
    EXPECT_EQ(calls, 1);
}

// The debugger thread waits for a few beats, stops the simulation, watches it stand still and lets
// it run on, while the main thread stays inside runUntilStopped.
TEST(StopRequests, StopFromAThreadPausesUntilRun) {
    rvx_simcontroller* controller = rvx_simcontroller::instance();
    rvx::scheduler_mapping& m = scheduler();
    Heartbeat heartbeat;
    StateRecorder states;
    controller->add_callback(&states);
    std::atomic<uint64_t> beats_while_stopped{0};
    std::thread debugger([&] {
        wait_for([&] { return heartbeat.beats >= 5; });
        controller->stop();
        m.stopRequest();  // a second request before the acknowledgement: one pause
        wait_for([&] { return states.stopped.load() == 1; });
        EXPECT_FALSE(controller->status());
        // Taken only after the stopped notification, when no further beat should come.
        uint64_t at_stop = heartbeat.beats;
        // Further debuggable notifications show that the paused simulation still serves its
        // callbacks, which gives a wrongly running timer time to show itself.
        wait_for([&] { return states.debuggable.load() >= 3; });
        beats_while_stopped = heartbeat.beats - at_stop;
        // Must come before run(), while the beats stand still. If the pause came at beat 7,
        // stop_at becomes 17 and the run ends with exactly 17 beats, which the last check relies
        // on.
        heartbeat.stop_at = heartbeat.beats + 10;
        controller->run();
    });
    runUntilStopped();
    debugger.join();
    // The recorder is a local object, so it is taken off the controller, which outlives it, before
    // the test returns.
    controller->remove_callback(&states);
    EXPECT_EQ(beats_while_stopped.load(), 0u);
    EXPECT_EQ(states.stopped.load(), 1);
    EXPECT_EQ(states.running.load(), 1);
    EXPECT_EQ(heartbeat.beats.load(), heartbeat.stop_at.load());
}

// A shutdown must end the pause by itself, without run(), so no running notification may be raised
// on the way out.
TEST(StopRequests, ShutdownFromAThreadWhileStoppedEndsTheSimulation) {
    rvx_simcontroller* controller = rvx_simcontroller::instance();
    Heartbeat heartbeat;
    StateRecorder states;
    controller->add_callback(&states);
    std::thread debugger([&] {
        wait_for([&] { return heartbeat.beats >= 5; });
        controller->stop();
        wait_for([&] { return states.stopped.load() == 1; });
        controller->shutdown();
        controller->shutdown();  // a second one returns at once
    });
    runUntilStopped();
    debugger.join();
    controller->remove_callback(&states);
    EXPECT_EQ(controller->state(), rvx_simcontroller::kShutdown);
    EXPECT_EQ(states.running.load(), 0);
    EXPECT_EQ(sc_core::sc_get_status(), sc_core::SC_STOPPED);
}

TEST(StopRequests, ShutdownWhileRunningStopsAtTheNextAcknowledgement) {
    rvx_simcontroller* controller = rvx_simcontroller::instance();
    Heartbeat heartbeat;
    std::thread debugger([&] {
        wait_for([&] { return heartbeat.beats >= 5; });
        controller->shutdown();
    });
    runUntilStopped();
    debugger.join();
    EXPECT_EQ(sc_core::sc_get_status(), sc_core::SC_STOPPED);
}

// The request is made when there is no scheduler mapping to pass it to, so the controller has to
// keep it until one appears.
TEST(StopRequests, ShutdownBeforeTheMappingExistsIsCarriedOutOnceItDoes) {
    rvx_simcontroller* controller = rvx_simcontroller::instance();
    std::thread foreign([&] { controller->shutdown(); });
    foreign.join();
    // The shutdown request must not create the mapping itself, or the test would not cover the
    // late case.
    EXPECT_EQ(rvx::rvx_get_curr_scheduler_mapping(), nullptr);
    Heartbeat heartbeat;  // creates the mapping
    runUntilStopped();
    EXPECT_EQ(sc_core::sc_get_status(), sc_core::SC_STOPPED);
    // One beat may still slip in before the kept request is carried out, but not a second.
    EXPECT_LT(heartbeat.beats.load(), 2u);
}

TEST(StopRequests, RunnableThatHandlesTheStopRaisesNothing) {
    rvx::scheduler_mapping& m = scheduler();
    struct Handling : FunctionRunnable {
        using FunctionRunnable::FunctionRunnable;
        int requests = 0;
        // Counts the request and returns true, since the count is at least 1 by then. True tells
        // the scheduler that the runnable has dealt with the stop, so no stopped notification
        // follows.
        bool stopRequest() override { return ++requests > 0; }
    };
    StateRecorder states;
    rvx_simcontroller::instance()->add_callback(&states);
    // The request is made from within the thread's own body, so this runnable is the one asked to
    // handle it.
    Handling body([&] { m.stopRequest(); });
    std::unique_ptr<SchedulerThread> thread(m.createThread("handles stops", &body));
    thread->start();
    runFor(sc_time::from_value(100));
    rvx_simcontroller::instance()->remove_callback(&states);
    EXPECT_EQ(body.requests, 1);
    EXPECT_EQ(states.stopped.load(), 0);
}

}  // namespace

namespace {

// Nothing runs the simulation between the call and the check, so the stop has to take effect
// inside shutdown() itself.
TEST(StopRequests, ShutdownOnTheMainThreadWithoutAMappingStopsAtOnce) {
    rvx_simcontroller::instance()->shutdown();
    EXPECT_EQ(sc_core::sc_get_status(), sc_core::SC_STOPPED);
}

}  // namespace
