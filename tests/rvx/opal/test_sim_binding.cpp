// The simulation thread's drain points, over a fake scheduler and a fake
// controller: one scheduler callback per batch of messages, the debuggable
// notification while stopped, nothing before the run, one drain at its end.
#include <gtest/gtest.h>

#include <thread>

#include "rvx/opal/rvx_opal_router.h"
#include "rvx/opal/rvx_opal_sim_binding.h"
#include "rvx/rvx_simcontrol_if.h"
#include "tests/rvx/opal/router_test_support.h"
#include "tests/support/fake_scheduler.h"

namespace {

using namespace rvx_opal_test;

// Forwards each counted callback to the base, so it stays queued for serveCallbacks. The count is
// never reset, so the tests compare running totals.
class CountingScheduler : public zrk_test::FakeScheduler {
public:
    void addCallback(SchedulerCallback* callback) override {
        ++added;
        FakeScheduler::addCallback(callback);
    }
    int added = 0;
};

// Only the list of callbacks and the count of signals do anything here; status always reports
// running, and run and stop change nothing.
class FakeController : public rvx::rvx_simcontrol_if {
public:
    loom::v1_scheduler::SchedulerInterfaceForComponents* get_scheduler_mapping() override { return nullptr; }
    rvx::rvx_report_handler_if* get_report_handler() override { return nullptr; }
    void run() override {}
    void stop() override {}
    bool status() override { return true; }
    void stop_acknowledge(loom::v1_scheduler::SchedulerRunnable*) override {}
    void notify_debuggable_all() override {
        // Walks the live vector, so a callback must not add or remove callbacks from within
        // notify_debuggable.
        for (rvx::rvx_simcallback_if* callback : callbacks) callback->notify_debuggable();
    }
    void signal_stop_wait() override { ++signals; }
    void process_idle() override {}
    void shutdown() override {}
    void add_callback(rvx::rvx_simcallback_if* callback) override { callbacks.push_back(callback); }
    void remove_callback(rvx::rvx_simcallback_if* callback) override {
        callbacks.erase(std::remove(callbacks.begin(), callbacks.end(), callback), callbacks.end());
    }

    std::vector<rvx::rvx_simcallback_if*> callbacks;
    int signals = 0;
};

// An instance on this (the simulation) thread counting its "hit" calls, and
// notifications to it from another thread.
struct BindingFixture : testing::Test {
    BindingFixture() {
        instance.offer("hit", [this](OpalReceivedRequest&) { ++hits; });
    }
    // Joins the thread before returning, so all the messages have been handed to the router by
    // then. The handler has not run yet: the instance belongs to the simulation thread, and its
    // hits count only once that thread drains. The messages carry no request id, so no answer is
    // due.
    void notifyFromAnotherThread(int count) {
        opal_instance_test::programThread([&] {
            for (int i = 0; i < count; ++i) {
                const Words note = opal_instance_test::messageWords(
                    "{jsonrpc:'2.0',method:'hit',params:{instId:" + std::to_string(instance.getInstId()) +
                    "}}");
                router.getSendInterface()->opalHandleMessage(note.data());
            }
        }).join();
    }

    // The order of declaration matters: the instance and the binding refer to the router, and the
    // binding also to the controller and the scheduler. Members are destroyed in reverse, so the
    // binding goes before what it points to.
    rvx::OpalRouter router;
    TestInstance instance{router, "test.sim"};
    CountingScheduler scheduler;
    FakeController controller;
    rvx::OpalSimulationBinding binding{router, &controller, &scheduler};
    int hits = 0;
};

TEST_F(BindingFixture, ABatchOfMessagesTakesOneSchedulerCallback) {
    binding.beginRun();
    notifyFromAnotherThread(3);
    // The callback from the first message is still queued when the other two come, so three
    // messages add one callback and one signal.
    EXPECT_EQ(scheduler.added, 1);
    EXPECT_EQ(controller.signals, 1);
    scheduler.serveCallbacks();
    EXPECT_EQ(hits, 3);
    notifyFromAnotherThread(1);
    // The first callback has been served, so a new message needs another: 1 + 1 callbacks, and 3 +
    // 1 hits once it is served.
    EXPECT_EQ(scheduler.added, 2);
    EXPECT_EQ(controller.signals, 2);
    scheduler.serveCallbacks();
    EXPECT_EQ(hits, 4);
    binding.endRun();
}

TEST_F(BindingFixture, WhileStoppedTheDebuggableNotificationDrains) {
    binding.beginRun();
    notifyFromAnotherThread(2);
    // Reaches the binding through the callback it registered with the controller, and drains both
    // messages without the scheduler taking part.
    controller.notify_debuggable_all();
    EXPECT_EQ(hits, 2);
    // The callback queued meanwhile finds nothing left.
    scheduler.serveCallbacks();
    EXPECT_EQ(hits, 2);
    binding.endRun();
}

TEST_F(BindingFixture, BeforeTheRunNothingIsScheduledAndTheRunBeginsWithAWake) {
    notifyFromAnotherThread(2);
    EXPECT_EQ(scheduler.added, 0);
    binding.beginRun();
    // beginRun itself adds this callback, for the two messages that were already waiting.
    EXPECT_EQ(scheduler.added, 1);
    scheduler.serveCallbacks();
    EXPECT_EQ(hits, 2);
    binding.endRun();
}

TEST_F(BindingFixture, TheEndOfTheRunDrainsOnceAndUnhooks) {
    binding.beginRun();
    notifyFromAnotherThread(1);
    binding.endRun();
    // The drain happened inside endRun: serveCallbacks has not been called yet.
    EXPECT_EQ(hits, 1);
    EXPECT_TRUE(controller.callbacks.empty());
    notifyFromAnotherThread(1);
    // Still the callback added before endRun; the message sent after it schedules nothing.
    EXPECT_EQ(scheduler.added, 1);
    scheduler.serveCallbacks();
    EXPECT_EQ(hits, 1);
    // The late message was kept by the router, not lost, and is delivered when this thread
    // processes its messages directly.
    EXPECT_EQ(router.processPendingMessages(false), opal::r0main::E_ok);
    EXPECT_EQ(hits, 2);
}

}  // namespace
