// The back-end base: frames from the worker's side delivered on the
// simulation thread, one hand-over per burst, the worker's start and stop,
// and message prefixes.
#include <gtest/gtest.h>

#include "tests/net/bridge/bridge_fixture.h"

namespace bridge_test {
namespace {

// Bytes count up from the seed and wrap at 256, so frames with different seeds differ from their
// first byte.
Frame frameOf(uint32_t length, uint8_t seed) {
    Frame frame(length);
    for (uint32_t i = 0; i < length; ++i) frame[i] = static_cast<uint8_t>(seed + i);
    return frame;
}

// The first frame of the burst queues a callback and the other four rely on it. The second serving
// finds nothing more to deliver, and the later frame proves that the run made the signal ready for
// use again.
TEST(VepBackend, ABurstOfFramesCostsOneDeliveryRun) {
    BridgeUnderTest t;
    ScriptedBackend& backend = t.script();
    std::vector<Frame> frames;
    for (uint8_t i = 0; i < 5; ++i) {
        frames.push_back(frameOf(60 + i, i));
        ASSERT_TRUE(backend.putFrame(frames.back().data(), static_cast<uint32_t>(frames.back().size())));
    }
    EXPECT_TRUE(t.controller.received.empty()) << "nothing before the callback runs";
    t.scheduler.serveCallbacks();
    EXPECT_EQ(t.controller.received, frames);
    t.scheduler.serveCallbacks();
    EXPECT_EQ(t.controller.received.size(), 5u) << "one queued callback for the burst";

    const Frame later = frameOf(1514, 9);
    ASSERT_TRUE(backend.putFrame(later.data(), 1514));
    t.scheduler.serveCallbacks();
    EXPECT_EQ(t.controller.received.back(), later) << "a delivery run re-arms the signal";
}

// The bridge is built without the fixture, so nothing is bound to receive its frames. Delivery
// must still pass over the records, or the ring would fill up and refuse new ones.
TEST(VepBackend, WithSendToMasterUnboundTheRingStillEmpties) {
    zrk_test::FakeScheduler scheduler;
    HostBridgeComponent bridge("top:hostbridge", zrk_test::FakeScheduler::context(), {});
    auto owned = std::make_unique<ScriptedBackend>(bridge, 0);
    // Taken before the move, because ownership then goes to the bridge.
    ScriptedBackend& backend = *owned;
    bridge.adoptBackend(std::move(owned));
    const Frame frame = frameOf(60, 1);
    ASSERT_TRUE(backend.putFrame(frame.data(), 60));
    ASSERT_TRUE(backend.putFrame(frame.data(), 60));
    backend.deliverFrames();
    EXPECT_EQ(backend.ring().readPosition(), backend.ring().writePosition());
    // Equal positions alone would also hold for a ring that had never stored anything.
    EXPECT_NE(backend.ring().readPosition(), 0u);
}

TEST(VepBackend, StartAndStopRunTheWorkerAndEmptyTheRing) {
    BridgeUnderTest t;
    ScriptedBackend& backend = t.script();
    EXPECT_FALSE(backend.workerRunning());
    backend.stopProcess();
    EXPECT_TRUE(backend.calls.empty()) << "stopping without a worker does nothing";

    backend.startProcess();
    EXPECT_TRUE(backend.workerRunning());
    while (backend.passes.load() < 3) std::this_thread::yield();
    // Starting a running worker stops it first, hence the "wakeup" between the two "prepare"
    // entries.
    backend.startProcess();
    EXPECT_EQ(backend.calls, (std::vector<std::string>{"prepare", "wakeup", "prepare"}));

    const Frame frame = frameOf(60, 2);
    backend.stopProcess();
    ASSERT_TRUE(backend.putFrame(frame.data(), 60));  // as if stored before the stop
    backend.startProcess();
    backend.stopProcess();
    EXPECT_FALSE(backend.workerRunning());
    // Zero positions and no chunks show that the ring was cleared. A drain would have left both
    // positions at 80, the size of the 60-byte frame's record.
    EXPECT_EQ(backend.ring().writePosition(), 0u);
    EXPECT_EQ(backend.ring().readPosition(), 0u);
    EXPECT_EQ(backend.ring().chunkCount(), 0u);
    // A callback queued by the stored frame may still run now and must cope with an empty ring.
    t.scheduler.serveCallbacks();
    EXPECT_TRUE(t.controller.received.empty()) << "frames left at a stop are lost";
}

// The prefix is the bridge's path without its first part, and the level passed in arrives beside
// the text.
TEST(VepBackend, MessagesStartWithTheBridgesPath) {
    BridgeUnderTest t;
    ScriptedBackend& backend = t.script();
    backend.messagePrefix(1) << "Reconfigure TAP 'tap0'" << std::flush;
    ASSERT_EQ(t.messages.taken.size(), 1u);
    EXPECT_EQ(t.messages.taken[0], std::make_pair(std::string("hostbridge: Reconfigure TAP 'tap0'"), 1));
}

}  // namespace
}  // namespace bridge_test
