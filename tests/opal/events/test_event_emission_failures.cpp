// Emission when things go wrong: a stop request that fails in a set, and a
// stream destroyed on another thread while its callback is in flight.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "opal/core/opal_error_exception.h"
#include "tests/opal/events/event_test_support.h"

namespace {

using namespace opal_events_test;

TEST(EventEmissionFailures, AFailedStopEndsEveryStreamsEventBeforeItIsRethrown) {
    // No simulation-time instance: "simulationTime_stop" is answered with an
    // error.
    rvx::OpalRouter router;
    OpalInstance source(&router, "test.source", OpalInstance::FLAG_THROW_ON_ERROR);
    EventSourceInfo info;
    info.name = "INST";
    EventStreamSet set;
    OpalEventStream first(&set);
    OpalEventStream second(&set);
    EventCounterMode mode;
    mode.overflowStopSim = true;
    mode.overflowTrace = true;
    for (OpalEventStream* stream : {&first, &second}) {
        stream->setStreamProperties(&source, &info, 0, "ec_INST", 0, false);
        stream->setCounter(~uint64_t{0}, mode);
        stream->enable();
    }
    set.emitEventBegin(0);
    EXPECT_THROW(set.emitEventEnd(), OpalErrorException);
    EXPECT_FALSE(first.isEventOpen());
    EXPECT_FALSE(second.isEventOpen());
    EXPECT_EQ(first.counterValue, 0u);
    EXPECT_EQ(second.counterValue, 0u);
    first.disable();
    second.disable();
}

TEST(EventEmissionFailures, AStreamDestroyedOnAnotherThreadDuringItsCallbackIsDeletedOnce) {
    for (int round = 0; round < 20; ++round) {
        EventFixture f;
        std::atomic<uint64_t> receiverId{0};
        std::atomic<uint64_t> syncId{~uint64_t{0}};
        std::atomic<bool> stop{false};
        std::atomic<bool> done{false};
        std::atomic<int> callbacks{0};
        std::atomic<bool> destroyed{false};
        std::thread remote([&] {
            {
                Receiver receiver(f.services.router, "test.remote");
                receiver.offer("ec_INST", [&](OpalReceivedRequest& request) {
                    ++callbacks;
                    // The owner's destroy while the emitter waits for this
                    // answer.
                    f.events.destroyStream(syncId);
                    destroyed = true;
                    request.setOkResponse();
                    request.finishResponse(*receiver.sendInterface);
                });
                receiverId = receiver.getInstId();
                while (!stop) f.services.router.processPendingMessages(true);
            }
            done = true;
        });
        while (!receiverId) f.services.router.processPendingMessages(true);
        const Answer created =
            f.call("eventStream_create",
                   "{evSrcId:0,syncEc:true,ecInstId:" + std::to_string(receiverId.load()) + "}");
        ASSERT_EQ(created.code, E_ok) << created.text;
        syncId = std::stoull(created.text);
        f.emit(0, 1);
        f.emit(0, 2);
        // The emitter goes on once the destroy has abandoned its callback;
        // the destroyer still clears the stream's slot in the table then.
        while (!destroyed) f.services.router.processPendingMessages(true);
        EXPECT_EQ(callbacks, 1);
        EXPECT_EQ(f.events.getStream(syncId), nullptr);
        EXPECT_TRUE(f.set.empty());
        stop = true;
        while (!done) f.services.router.processPendingMessages(true);
        remote.join();
    }
}

}  // namespace
