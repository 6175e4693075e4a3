// Emission through a stream set: the callback's words, trace ranges, the
// counter and its overflow actions, synchronous callbacks and a stream
// destroyed while its own callback is in flight.
#include <gtest/gtest.h>

#include "tests/opal/events/event_test_support.h"
#include "tests/rvx/opal/global_events_test_support.h"

namespace {

using namespace opal_events_test;

// The params text of an INST event with ADDR = addr as the fixture emits it.
std::string callback(EventFixture& f, uint64_t esId, uint64_t time, uint64_t addr, bool syncEc = false) {
    return R"("params":{"instId":)" + id(f.receiver.getInstId()) + (syncEc ? R"(,"syncEc":true)" : "") +
           R"(,"time":)" + id(time) + R"(,"fields":{"ADDR":)" + id(addr) +
           R"(,"DELTA":-2,"FLAG":true,"NAME":"ab"},"esId":)" + id(esId) + R"(,"sInstId":)" +
           id(f.target.getInstId()) + "}}";
}

TEST(EventEmission, CallbackMembersInOrderAsNotificationOrSynchronousRequest) {
    EventFixture f;
    const uint64_t esId = f.createdId();
    f.emit(7, 0x10);
    EXPECT_EQ(f.receiver.received, std::vector<std::string>{callback(f, esId, 7, 0x10)});

    f.call("eventStream_destroy", "{esId:" + id(esId) + "}");
    f.receiver.received.clear();
    const uint64_t syncId = f.createdId("syncEc:true");
    f.emit(8, 0x11);
    EXPECT_EQ(f.receiver.received, std::vector<std::string>{callback(f, syncId, 8, 0x11, true)});
}

TEST(EventEmission, TraceRangesGateOnPcOrANumericField) {
    const struct {
        const char* label;
        const char* aspect;
        const char* ranges;
        uint64_t pc;
        uint64_t addr;
        bool sent;
    } cases[] = {
        {"pc inside", ":pc", "[0x1000,0x1FFF,0xFFFFFFFFFFFFFFFF]", 0x1800, 0, true},
        {"pc outside", ":pc", "[0x1000,0x1FFF,0xFFFFFFFFFFFFFFFF]", 0x2000, 0, false},
        {"no pc given", ":pc", "[0x1000,0x1FFF,0xFFFFFFFFFFFFFFFF]", EventStream::kNoValue, 0, true},
        {"masked field inside", "ADDR", "[0x40,0x40,0xF0]", EventStream::kNoValue, 0x4F, true},
        {"masked field outside", "ADDR", "[0x40,0x40,0xF0]", EventStream::kNoValue, 0x50, false},
        {"second triple matches", "ADDR", "[0,1,0xFF,0x50,0x60,0xFF]", EventStream::kNoValue, 0x55, true},
        {"empty list ungates", "ADDR", "[]", EventStream::kNoValue, 0x50, true},
    };
    for (const auto& c : cases) {
        EventFixture f;
        const uint64_t esId = f.createdId();
        EXPECT_EQ(f.call("eventStream_setTraceRanges",
                         "{esId:" + id(esId) + ",aspect:'" + c.aspect + "',ranges:" + c.ranges + "}")
                      .text,
                  "null")
            << c.label;
        f.set.emitEventBegin(1, c.pc);
        f.set.writeFields([&](EventStream& stream) { stream.writeFieldU64("ADDR", c.addr); });
        f.set.emitEventEnd();
        f.services.router.drainCurrentThread();
        EXPECT_EQ(f.receiver.received.size(), c.sent ? 1u : 0u) << c.label;
    }
}

TEST(EventEmission, RangesWithoutAnAspectSendEveryEvent) {
    EventFixture f;
    const uint64_t esId = f.createdId();
    f.events.getStream(esId)->traceRanges = {0, 0, ~uint64_t{0}};
    f.emit(1, 5, 5);
    EXPECT_EQ(f.receiver.received.size(), 1u);
}

TEST(EventEmission, CounterModesDecideWhichEventsAreSent) {
    const struct {
        const char* label;
        const char* params;
        // ADDR of each event in turn; 0x50 lies outside the ranges.
        std::vector<uint64_t> addrs;
        std::vector<uint64_t> sent;
        uint64_t counterAfter;
    } cases[] = {
        {"all ones overflows at once",
         "startVal:0xFFFFFFFFFFFFFFFF,counterMode:{overflowTrace:true}",
         {1, 2},
         {1},
         1},
        {"reload overflows again",
         "startVal:0xFFFFFFFFFFFFFFFF,counterMode:{overflowTrace:true,overflowReload:true}",
         {1, 2},
         {1, 2},
         ~uint64_t{0}},
        {"every third with reload",
         "startVal:0xFFFFFFFFFFFFFFFD,counterMode:{overflowTrace:true,overflowReload:true}",
         {1, 2, 3, 4, 5, 6},
         {3, 6},
         0xFFFFFFFFFFFFFFFDu},
        {"non-overflow events only",
         "startVal:0xFFFFFFFFFFFFFFFE,counterMode:{nonOverflowTrace:true}",
         {1, 2, 3},
         {1, 3},
         1},
        {"dropped by range, not counted",
         "startVal:0xFFFFFFFFFFFFFFFF,counterMode:{overflowTrace:true}",
         {0x50, 1},
         {1},
         0},
        {"overflow disables the stream",
         "startVal:0xFFFFFFFFFFFFFFFF,counterMode:{overflowTrace:true,overflowDisableTrace:true}",
         {1, 2},
         {1},
         0},
    };
    for (const auto& c : cases) {
        EventFixture f;
        const uint64_t esId = f.createdId(std::string("counter:true,") + c.params);
        f.call("eventStream_setTraceRanges", "{esId:" + id(esId) + ",aspect:'ADDR',ranges:[0,0x10,0xFF]}");
        for (uint64_t addr : c.addrs) f.emit(0, addr);
        std::vector<std::string> expected;
        for (uint64_t addr : c.sent) expected.push_back(callback(f, esId, 0, addr));
        EXPECT_EQ(f.receiver.received, expected) << c.label;
        EXPECT_EQ(f.call("eventStream_getCounter", "{instId:0,esId:" + id(esId) + "}").text,
                  id(c.counterAfter))
            << c.label;
    }
}

TEST(EventEmission, OverflowStopsTheSimulationBeforeTheCallbackIsSent) {
    EventFixture f;
    rvx_opal_test::FakeSimulationControl control;
    f.services.time.setControl(&control);
    size_t receivedAtStop = 99;
    control.onStop = [&] { receivedAtStop = f.receiver.received.size(); };
    f.createdId(
        "counter:true,startVal:0xFFFFFFFFFFFFFFFF,counterMode:{overflowTrace:true,overflowStopSim:true}");
    f.emit(0, 1);
    EXPECT_EQ(control.stops, 1);
    EXPECT_EQ(receivedAtStop, 0u);
    EXPECT_EQ(f.receiver.received.size(), 1u);
    f.services.time.setControl(nullptr);
}

TEST(EventEmission, SourceIdOverrideNamesAnotherSource) {
    EventFixture f;
    const uint64_t esId = f.createdId();
    f.events.getStream(esId)->sourceInstIdOverride = 77;
    f.emit(0, 1);
    ASSERT_EQ(f.receiver.received.size(), 1u);
    EXPECT_NE(f.receiver.received[0].find(R"("sInstId":77})"), std::string::npos);
}

TEST(EventEmission, StreamDestroyedInsideItsOwnCallbackIsDeletedAfterIt) {
    EventFixture f;
    const uint64_t syncId = f.createdId("syncEc:true");
    const uint64_t otherId = f.createdId();
    std::string destroyAnswer;
    f.receiver.onCallback = [&](OpalReceivedRequest& request) {
        if (!request.isNotification() && destroyAnswer.empty())
            destroyAnswer = f.call("eventStream_destroy", "{esId:" + id(syncId) + "}").text;
    };
    f.emit(1, 1);
    EXPECT_EQ(destroyAnswer, "null");
    EXPECT_EQ(f.events.getStream(syncId), nullptr);
    f.receiver.received.clear();
    f.emit(2, 2);
    EXPECT_EQ(f.receiver.received, std::vector<std::string>{callback(f, otherId, 2, 2)});
}

TEST(EventEmission, ALostCallbackIsReportedOnceAndCountedAtDestruction) {
    EventFixture f;
    f.receiver.offer("ec_FAIL", [&](OpalReceivedRequest& request) {
        request.setErrorResponse(E_internal_error, "refused", std::string());
        request.finishResponse(*f.receiver.sendInterface);
    });
    const uint64_t esId = f.createdId("syncEc:true,ecFunc:'ec_FAIL'");
    testing::internal::CaptureStdout();
    f.emit(0, 1);
    f.emit(0, 2);
    f.emit(0, 3);
    const std::string reported = testing::internal::GetCapturedStdout();
    EXPECT_NE(reported.find("Event stream " + id(esId) + " of source 'INST' lost a callback to instance " +
                            id(f.receiver.getInstId()) + ": E_internal_error: refused"),
              std::string::npos)
        << reported;
    EXPECT_EQ(reported.find("lost a callback", reported.find("lost a callback") + 1), std::string::npos);
    EXPECT_EQ(f.events.getStream(esId)->lostCallbacks(), 3u);
    testing::internal::CaptureStdout();
    f.call("eventStream_destroy", "{esId:" + id(esId) + "}");
    EXPECT_NE(testing::internal::GetCapturedStdout().find("lost 3 callbacks in all"), std::string::npos);
}

}  // namespace
