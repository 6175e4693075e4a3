// Enabling events: generated callback functions, the stream-creation
// request, dispatch of event calls to the client's callback, and disabling.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "opal/core/opal_error_exception.h"
#include "tests/opal/client/client_test_support.h"

namespace {

using namespace opal_client_test;
using opal_instance_test::messageWords;

// Two cores offer a source INST under different ids, 0 and 3, so wildcard specs match twice. The
// client is registered last and gets id 2, which the expected requests carry as ecInstId.
struct EnableFixture {
    EnableFixture() {
        core5.offerEventSources(
            {eventSource("INST", {"PC", "DISASS"}, 0), eventSource("OPAL_SIM_PHASE_CHANGED", {"PHASE"}, 1)});
        core7.offerEventSources({eventSource("INST", {"PC"}, 3)});
    }

    // Sends an event call of function to the client from instance 5; the
    // call's response result in compact JSON text ("" for a notification).
    std::string sendEvent(const std::string& function, bool notification = false) {
        OpalOutgoingRequest request;
        request.beginRequest(function, client.getInstId());
        // Fixed at 100 for each function. A call to ec_i5INST0, whose stream is 101, still reaches
        // its callback, because dispatch goes by the function name.
        request.getParams().addU64(kTestEsIdKey, 100);
        request.expectsResponse = !notification;
        // An error answer comes back as an OpalErrorExceptionRequest, which the exception test
        // relies on.
        core5.throwingCaller.sendRequest(request);
        if (notification) {
            // A notification has no response to wait for. Draining the router makes sure the
            // callback has run before the test checks its effects.
            router.drainCurrentThread();
            return std::string();
        }
        return wordJsonToJsonText(request.result.getPosition(), Compact);
    }

    rvx::OpalRouter router;
    TargetInstance core5{router, 5, "sys.core5"};
    TargetInstance core7{router, 7, "sys.core7"};
    rvx_opal_test::TestInstance client{router, "test.client"};
};

// Drops the envelope in front of the arguments but keeps its closing brace, so expected texts end
// with one more "}" than the params need: {"id":1,"params":{"esId":100}} becomes
// "params":{"esId":100}}. A message without params makes substr throw.
std::string paramsOf(const std::string& call) {
    return call.substr(call.find("\"params\":"));
}

// Callback functions are named "ec_i", instance id, source name. When that name is taken, as by
// the second enable of the same source, a number is appended: ec_i5INST, then ec_i5INST0.
// Disabling goes by the source and so removes both entries.
TEST(OpalEnableEvent, TwoEnablesMakeTwoNamedStreamsAndOneDisableDestroysBoth) {
    EnableFixture f;
    std::vector<std::string> seen;
    const auto callback = [&](const EventStreamInfo& info, OpalReceivedRequest&) {
        seen.push_back(info.ecFunc);
    };
    f.client.enableEvent("sys.core5.INST", callback, false);
    f.client.enableEvent("sys.core5.INST", callback, false);

    const std::vector<std::string> creates = f.core5.callsOf("eventStream_create");
    ASSERT_EQ(creates.size(), 2u);
    // A spec without a field list leaves "fields" out of the request altogether.
    EXPECT_EQ(paramsOf(creates[0]),
              R"("params":{"instId":5,"evSrcId":0,"ecInstId":2,"ecFunc":"ec_i5INST"}})");
    EXPECT_EQ(paramsOf(creates[1]),
              R"("params":{"instId":5,"evSrcId":0,"ecInstId":2,"ecFunc":"ec_i5INST0"}})");
    ASSERT_EQ(f.client.enabledEvents.size(), 2u);
    // A reference into the map, valid until disableEvent erases the entry below.
    const EventStreamInfo& first = f.client.enabledEvents.at("ec_i5INST").info;
    EXPECT_EQ(first.esId, 100u);
    // The request named the client, 2, as ecInstId, but the stored record keeps its unset value of
    // all ones.
    EXPECT_EQ(first.ecInstId, ~uint64_t{0});
    EXPECT_EQ(f.client.enabledEvents.at("ec_i5INST0").info.esId, 101u);
    EXPECT_TRUE(f.client.functionDecoder.hasFunction("ec_i5INST0"));

    // Called in the reverse of the enabling order, so that the recorded names prove each call
    // reached its own entry.
    f.sendEvent("ec_i5INST0");
    f.sendEvent("ec_i5INST");
    EXPECT_EQ(seen, (std::vector<std::string>{"ec_i5INST0", "ec_i5INST"}));

    f.client.disableEvent("sys.core5.INST");
    const std::vector<std::string> destroys = f.core5.callsOf("eventStream_destroy");
    ASSERT_EQ(destroys.size(), 2u);
    EXPECT_EQ(paramsOf(destroys[0]), R"("params":{"instId":5,"esId":100}})");
    EXPECT_EQ(paramsOf(destroys[1]), R"("params":{"instId":5,"esId":101}})");
    EXPECT_TRUE(f.client.enabledEvents.empty());
    // The generated functions must go with the entries, or a late event call would still be
    // decoded.
    EXPECT_FALSE(f.client.functionDecoder.hasFunction("ec_i5INST"));
    EXPECT_FALSE(f.client.functionDecoder.hasFunction("ec_i5INST0"));
}

// Options that begin with eventStream_create_ turn into members of the creation request, with 1
// becoming true for the flags. Other options, such as level, travel in "options".
TEST(OpalEnableEvent, CreationRequestCarriesTheSpecsStreamSettings) {
    EnableFixture f;
    f.client.enableEvent(
        "sys.core5.INST(PC+eventStream_create_counter=1+eventStream_create_startVal=7+"
        "eventStream_create_counterMode_overflowReload=1+eventStream_create_disable=1+"
        "eventStream_create_stop=1+level=3)",
        [] {}, true);
    // Empty parentheses give an empty field list, which is sent as "fields":[], unlike a spec
    // without parentheses.
    f.client.enableEvent(
        "sys.core5.INST()", [] {}, false);
    const std::vector<std::string> creates = f.core5.callsOf("eventStream_create");
    ASSERT_EQ(creates.size(), 2u);
    // syncEc comes from the last argument of enableEvent, since the spec doesn't mention it.
    EXPECT_EQ(
        paramsOf(creates[0]),
        R"("params":{"instId":5,"evSrcId":0,"ecInstId":2,"fields":["PC"],"ecFunc":"ec_i5INST","counter":true,)"
        R"("startVal":7,"counterMode":{"overflowReload":true},"disable":true,"stop":true,"syncEc":true,)"
        R"("options":{"level":3}}})");
    EXPECT_EQ(paramsOf(creates[1]),
              R"("params":{"instId":5,"evSrcId":0,"ecInstId":2,"fields":[],"ecFunc":"ec_i5INST0"}})");
    EXPECT_TRUE(f.client.enabledEvents.at("ec_i5INST").info.syncEc);
}

// An empty selection is an error of enableEvent, though selectEvents itself returns an empty list
// for such a spec. It is raised before any request, so no stream is left behind.
TEST(OpalEnableEvent, SpecThatSelectsNothingFailsBeforeAnythingIsCreated) {
    EnableFixture f;
    try {
        f.client.enableEvent(
            "sys.core5.INST:~*", [] {}, false);
        ADD_FAILURE() << "enabled";
    } catch (const OpalErrorExceptionString& failure) {
        EXPECT_EQ(failure.getErrorCode(), E_unknown_event_source);
        EXPECT_EQ(failure.getMessage(), "The event spec 'sys.core5.INST:~*' did not match any event source.");
    }
    // Bare names resolve against the global instance.
    EXPECT_THROW(f.client.enableEvent(
                     "INST", [] {}, false),
                 OpalErrorExceptionString);
    EXPECT_TRUE(f.core5.callsOf("eventStream_create").empty());
    // Disabling a source that exists but was never enabled is no error and sends nothing.
    f.client.disableEvent("sys.core7.INST");
    EXPECT_TRUE(f.core7.callsOf("eventStream_destroy").empty());
}

TEST(OpalEnableEvent, EventCallsAreAnsweredNullUnlessTheCallbackWroteAResponse) {
    EnableFixture f;
    int plainCalls = 0;
    // A callback without parameters is accepted too; it can't write a response, so the answer is
    // null.
    f.client.enableEvent(
        "sys.core5.INST", [&] { ++plainCalls; }, false);
    f.client.enableEvent(
        "sys.core7.INST",
        [](const EventStreamInfo& info, OpalReceivedRequest& request) {
            // A response begun by the callback is kept and sent instead of null.
            request.beginResponse().writeU64(info.esId);
        },
        false);
    EXPECT_EQ(f.sendEvent("ec_i5INST"), "null");
    // 100 because core7 counts its stream ids separately. The call is sent by instance 5 all the
    // same; the function name alone picks the entry.
    EXPECT_EQ(f.sendEvent("ec_i7INST"), "100");
    EXPECT_EQ(f.sendEvent("ec_i5INST", true), "");
    // One request and one notification for ec_i5INST; the call for instance 7 went to the other
    // callback.
    EXPECT_EQ(plainCalls, 2);
}

// The exception is printed either way. A request is also answered with an error, while a
// notification has no answer to carry it. The event stays enabled, so the second round reaches the
// same callback.
TEST(OpalEnableEvent, ExceptionInTheCallbackIsPrintedAndAnsweredAsAnError) {
    EnableFixture f;
    f.client.enableEvent(
        "sys.core5.INST", [] { throw std::runtime_error("boom"); }, false);
    for (bool notification : {false, true}) {
        SCOPED_TRACE(notification);
        testing::internal::CaptureStdout();
        if (notification) {
            f.sendEvent("ec_i5INST", true);
        } else {
            EXPECT_THROW(f.sendEvent("ec_i5INST"), OpalErrorExceptionRequest);
        }
        const std::string out = testing::internal::GetCapturedStdout();
        // Compared up to "Call was: ", because the printed message that follows differs between
        // the two rounds.
        EXPECT_EQ(out.substr(0, out.find("Call was: ")),
                  "Exception caught in event callback for sys.core5.INST: boom\n");
        // Checked in two pieces, which skips the request id that a notification doesn't have.
        EXPECT_NE(out.find("Call was: {jsonrpc:\"2.0\", "), std::string::npos);
        // The dump uses the annotated form, which adds the hex value: 100 is 6 * 16 + 4, so 0x64.
        EXPECT_NE(out.find("method:\"ec_i5INST\", params:{instId:2, esId:100 /*0x64u*/}}\n"),
                  std::string::npos);
    }
}

// Nothing is enabled, so the dispatcher is called directly instead of through the router.
TEST(OpalEnableEvent, CallWithoutAnEntryCallsNothingAndRequestsAreRefused) {
    EnableFixture f;
    // A named local, so that the words outlive the received request built on a pointer to them.
    const opal_instance_test::Words request =
        messageWords("{jsonrpc:'2.0',id:7,method:'ec_i5INST',params:{instId:2,esId:1}}");
    OpalReceivedRequest received(request.data());
    try {
        f.client.dispatchEnabledEvent(received);
        ADD_FAILURE() << "answered";
    } catch (const OpalErrorExceptionString& failure) {
        EXPECT_EQ(failure.getErrorCode(), E_unknown_event_stream_id);
        EXPECT_EQ(failure.getMessage(), "No event stream is enabled for this callback function.");
    }
    const opal_instance_test::Words notification =
        messageWords("{jsonrpc:'2.0',method:'ec_i5INST',params:{instId:2,esId:1}}");
    OpalReceivedRequest notified(notification.data());
    // Without an id no error can be returned, so the notification is dropped quietly and its
    // response stays empty.
    EXPECT_NO_THROW(f.client.dispatchEnabledEvent(notified));
    EXPECT_EQ(notified.getResponse().size(), 0u);
}

TEST(OpalEnableEvent, SimulationPhaseEventsClearTheInstanceCachesFirst) {
    EnableFixture f;
    // Starts false, so the test also fails if the callback never runs.
    bool listEmptyInCallback = false;
    f.client.enableEvent(
        "sys.core5.OPAL_SIM_PHASE_CHANGED", [&] { listEmptyInCallback = f.client.instanceList.empty(); },
        false);
    // Fills the caches after enabling, right before the event is sent.
    f.client.getInstanceCache(5);
    // Without this check an already empty list would make the test pass for nothing.
    ASSERT_FALSE(f.client.instanceList.empty());
    f.sendEvent("ec_i5OPAL_SIM_PHASE_CHANGED");
    EXPECT_TRUE(listEmptyInCallback);
    EXPECT_TRUE(f.client.instanceCaches.empty());
}

// Both cores gave their stream the id 100, but core5 alone refuses to destroy it. The entry of
// core5 is removed although its destroy failed, and the exception ends the pass before core7 is
// handled.
TEST(OpalEnableEvent, FailedDestroyFinishesItsEntrySoThatDisablingCanBeRepeated) {
    EnableFixture f;
    f.client.enableEvent(
        "*.INST", [] {}, false);
    ASSERT_EQ(f.client.enabledEvents.size(), 2u);
    f.core5.failingDestroys.insert(100);
    EXPECT_THROW(f.client.disableEvent("*.INST"), OpalErrorExceptionRequest);
    EXPECT_EQ(f.client.enabledEvents.count("ec_i5INST"), 0u);
    EXPECT_FALSE(f.client.functionDecoder.hasFunction("ec_i5INST"));
    EXPECT_EQ(f.client.enabledEvents.count("ec_i7INST"), 1u);

    // The spec still matches core5's source, but no entry is left for it, so just core7 gets a
    // request and each core ends up with one destroy call.
    f.client.disableEvent("*.INST");
    EXPECT_TRUE(f.client.enabledEvents.empty());
    EXPECT_FALSE(f.client.functionDecoder.hasFunction("ec_i7INST"));
    EXPECT_EQ(f.core5.callsOf("eventStream_destroy").size(), 1u);
    EXPECT_EQ(f.core7.callsOf("eventStream_destroy").size(), 1u);
}

}  // namespace
