// The controller without a simulation: settings, callback lists and the
// acknowledgement of a run that arrived before the stop.
#include "gen/rvx_simcontroller.h"

#include <gtest/gtest.h>
#include <systemc>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/process_clock.h"

namespace {

using rvx::rvx_simcontroller;

// Records the notifications in the order they arrive. The list has no lock, so a test with a
// second thread must join it before reading.
struct RecordingCallback : rvx::rvx_simcallback_if {
    std::vector<std::string> calls;
    void notify_running() override { calls.push_back("running"); }
    void notify_stopped() override { calls.push_back("stopped"); }
    void notify_debuggable() override { calls.push_back("debuggable"); }
    void notify_idle() override { calls.push_back("idle"); }
};

TEST(SimController, StopPeriodFromTheEnvironment) {
    // Null stands for an unset variable and gives the default of 20 ms. Zero, negative and
    // unreadable values all become 1, so the period is never zero.
    const std::pair<const char*, int> cases[] = {
        {nullptr, 20}, {"0", 1}, {"-5", 1}, {"abc", 1}, {"100", 100}};
    for (const auto& c : cases) {
        if (c.first)
            setenv("GLW_RVX_STOP_PERIOD", c.first, 1);
        else
            unsetenv("GLW_RVX_STOP_PERIOD");
        // Built anew for each case after the variable is changed, so no value carries over from
        // the case before.
        rvx_simcontroller controller;
        EXPECT_EQ(controller.stop_period_ms(), c.second) << (c.first ? c.first : "(unset)");
    }
}

TEST(SimController, AnyIdleSettingDisablesIdle) {
    unsetenv("GLW_RVX_DISABLE_IDLE");
    EXPECT_FALSE(rvx_simcontroller().idle_disabled());
    setenv("GLW_RVX_DISABLE_IDLE", "", 1);
    EXPECT_TRUE(rvx_simcontroller().idle_disabled());
}

TEST(SimController, IdleDisabledMessageOnlyOnce) {
    setenv("GLW_RVX_DISABLE_IDLE", "1", 1);
    rvx_simcontroller controller;
    RecordingCallback callback;
    controller.add_callback(&callback);
    // The count belongs to the message type and covers the whole process, so the test compares
    // against the value before its own calls.
    int before = sc_core::sc_report_handler::get_count("rvx_simcontroller");
    controller.process_idle();
    controller.process_idle();
    EXPECT_EQ(sc_core::sc_report_handler::get_count("rvx_simcontroller"), before + 1);
    EXPECT_TRUE(callback.calls.empty());
    // The callback is destroyed before the controller, being declared later, so it is taken off
    // the list first and the controller keeps no dangling pointer.
    controller.remove_callback(&callback);
}

TEST(SimController, DuplicatesAreNotifiedTwiceAndRemovedTogether) {
    unsetenv("GLW_RVX_DISABLE_IDLE");
    rvx_simcontroller controller;
    RecordingCallback callback;
    // A null callback must be ignored; otherwise the notification below would call through it.
    controller.add_callback(nullptr);
    controller.add_callback(&callback);
    controller.add_callback(&callback);
    controller.process_idle();
    EXPECT_EQ(callback.calls, (std::vector<std::string>{"idle", "idle"}));
    // One removal drops both entries, so the notification that follows leaves the count at 2.
    controller.remove_callback(&callback);
    controller.notify_debuggable_all();
    EXPECT_EQ(callback.calls.size(), 2u);
}

TEST(SimController, RunBeforeTheStopPassesStraightThrough) {
    rvx_simcontroller controller;
    RecordingCallback callback;
    controller.add_callback(&callback);
    // This run is remembered, so stop_acknowledge() returns at once on the same thread. Without
    // that the test would hang, since nobody else is there to call run().
    controller.run();
    controller.stop_acknowledge(nullptr);
    EXPECT_EQ(callback.calls, (std::vector<std::string>{"running"}));
    EXPECT_EQ(controller.state(), rvx_simcontroller::kRunning);
    controller.remove_callback(&callback);
}

TEST(SimController, StopWhileStoppedDoesNothingAndRunResumes) {
    rvx_simcontroller controller;
    RecordingCallback callback;
    controller.add_callback(&callback);
    // stop_acknowledge() blocks until run() is called, so it needs a thread of its own.
    std::thread simulation([&] { controller.stop_acknowledge(nullptr); });
    zrk_test::awaitOrEnd([&] { return controller.state() == rvx_simcontroller::kStopped; },
                         std::chrono::seconds(30), "the controller never stopped");
    // Must neither change the state nor leave a request behind that would hold up the run() below.
    controller.stop();
    EXPECT_EQ(controller.state(), rvx_simcontroller::kStopped);
    controller.run();
    // Joined before the calls are read, because the simulation thread may still be adding to the
    // list.
    simulation.join();
    EXPECT_EQ(controller.state(), rvx_simcontroller::kRunning);
    // Only the first and last entries are checked, so notifications made in between do not matter.
    EXPECT_EQ(callback.calls.front(), "stopped");
    EXPECT_EQ(callback.calls.back(), "running");
    controller.remove_callback(&callback);
}

// A callback being called on one thread is removed from another: the removal
// waits for the call to end, so the owner may delete the callback afterwards.
TEST(SimController, RemovalWaitsForACallUnderWay) {
    rvx_simcontroller controller;
    std::atomic<bool> entered{false}, finished{false};
    struct Slow : RecordingCallback {
        std::atomic<bool>* entered;
        std::atomic<bool>* finished;
        // entered is set before the pause and finished after it, so the main thread can begin the
        // removal while the call is still going on.
        void notify_debuggable() override {
            *entered = true;
            // Keeps the call under way long enough for remove_callback() to overlap it.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            *finished = true;
        }
    } slow;
    slow.entered = &entered;
    slow.finished = &finished;
    controller.add_callback(&slow);
    std::thread notifier([&] { controller.notify_debuggable_all(); });
    zrk_test::awaitOrEnd([&] { return entered.load(); }, std::chrono::seconds(30),
                         "the callback was never called");
    controller.remove_callback(&slow);
    // Checked before the join: afterwards finished would be true even if the removal had not
    // waited.
    EXPECT_TRUE(finished);
    notifier.join();
}

TEST(SimController, CallbackMayRemoveItselfAndLaterOnesAreSkipped) {
    rvx_simcontroller controller;
    RecordingCallback second;
    struct SelfRemoving : RecordingCallback {
        rvx_simcontroller* controller;
        RecordingCallback* second;
        void notify_debuggable() override {
            calls.push_back("debuggable");
            // Removal from inside the callback must not wait for that same call to end, or it
            // would block forever. The thread's own calls are therefore treated differently from
            // those of another thread.
            controller->remove_callback(this);
            controller->remove_callback(second);
        }
    } first;
    first.controller = &controller;
    first.second = &second;
    controller.add_callback(&first);
    controller.add_callback(&second);
    controller.notify_debuggable_all();
    EXPECT_EQ(first.calls.size(), 1u);
    // The second callback was on the list when the round began, yet it must not be called once it
    // has been removed.
    EXPECT_TRUE(second.calls.empty());
}

}  // namespace
