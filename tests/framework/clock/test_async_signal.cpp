// Asynchronous signals: queued raises from any thread, one output call each.
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "clock_test_support.h"
#include "tests/support/fake_scheduler.h"
#include "framework/clock/async_signal.h"

namespace {

using namespace clock_test;
using loom::AsyncSignal;
using zrk_test::FakeScheduler;

// Checks that raising an AsyncSignal only queues work: the output is called once per raise, and
// only when the fake scheduler serves its callbacks. The fixture wires a raiser to the signal's
// input and a counting receiver to its output, so a test raises, serves the queue and compares the
// count.
struct AsyncReceiver {
    AsyncReceiver() { loom::bindBehaviour<&AsyncReceiver::signal>(port.connector.signal, this); }
    void signal() { ++calls; }
    loom::AsyncCallback port;
    int calls = 0;
};

struct AsyncFixture : testing::Test {
    AsyncFixture() {
        raiser.connectTo(signal->findPort("async_control"));
        signal->findPort("async_callback")->connectTo(&receiver.port);
    }

    FakeScheduler scheduler;
    // Built after the scheduler and destroyed before it, since members are destroyed in reverse
    // order.
    std::unique_ptr<AsyncSignal> signal =
        std::make_unique<AsyncSignal>("top:async", FakeScheduler::context());
    loom::AsyncControl raiser;
    AsyncReceiver receiver;
};

TEST_F(AsyncFixture, EveryRaiseFromAnotherThreadGivesOneCallWhenTheQueueIsServed) {
    // Init comes before the thread starts because it resolves the raising connector; otherwise the
    // first raise would do that on the foreign thread.
    ControlDriver(*signal).port.connector.init();
    std::thread foreign([this] {
        for (int i = 0; i < 3; ++i) raiser.connector.signal();
    });
    // Joining first means all three raises have been made, so a count of zero shows that raising
    // alone calls nobody.
    foreign.join();
    EXPECT_EQ(receiver.calls, 0);
    scheduler.serveCallbacks();
    EXPECT_EQ(receiver.calls, 3);
}

TEST_F(AsyncFixture, InitResolvesTheRaisingConnectorOnTheSimulationThread) {
    using Connector = loom::ConcreteConnectorBaseN<void()>;
    auto& raising = raiser.connector.signal;
    EXPECT_TRUE(raising.entryIs(&Connector::resolveAndCall));
    ControlDriver(*signal).port.connector.init();
    EXPECT_FALSE(raising.entryIs(&Connector::resolveAndCall));
    EXPECT_FALSE(raising.takesCallId());
}

TEST_F(AsyncFixture, DestructionDropsQueuedRaises) {
    raiser.connector.signal();
    raiser.connector.signal();
    // Two raises are still queued here, so serving the queue afterwards must not reach the
    // destroyed signal.
    signal.reset();
    scheduler.serveCallbacks();
    EXPECT_EQ(receiver.calls, 0);
}

TEST(AsyncSignalAlone, AnUnconnectedOutputIgnoresTheCall) {
    FakeScheduler scheduler;
    AsyncSignal signal("top:async", FakeScheduler::context());
    loom::AsyncControl raiser;
    raiser.connectTo(signal.findPort("async_control"));
    raiser.connector.signal();
    // The capture covers both routes to the output, the queued raise and the direct call.
    testing::internal::CaptureStderr();
    scheduler.serveCallbacks();
    signal.signalOutput();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
