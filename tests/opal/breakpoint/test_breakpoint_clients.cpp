// Breakpoints and the clients that set them: a client leaving the registry
// takes its breakpoints along, a peer over a socket acts only on its own and
// never gets interception, and the add-on's end leaves the component alone.
#include <gtest/gtest.h>

#include <memory>

#include "tests/opal/breakpoint/breakpoint_test_support.h"

namespace {

using namespace opal_breakpoint_test;

constexpr const char* kCode = "{type:'code',address:1,spaceId:0}";

// Sets a code breakpoint at target from an in-process client.
uint64_t setFrom(OpalInstance& target, OpalInstance& client) {
    OpalOutgoingRequest request;
    request.beginRequest("breakpoint_set", target.getInstId());
    request.getParams().addString(OpalPreEncodedKey("type"), "code");
    request.getParams().addU64(OpalPreEncodedKey("address"), 1);
    request.getParams().addU64(OpalPreEncodedKey("spaceId"), 0);
    EXPECT_TRUE(client.reportingCaller.sendRequest(request)) << request.errorMessage;
    // Zero is a valid breakpoint id, so the starting value is all ones instead.
    uint64_t bptId = ~uint64_t{0};
    request.result.readU64(bptId);
    return bptId;
}

// The four breakpoints get the ids 0 to 3 in the order they are set, with 1 and 2 belonging to the
// leaving client.
TEST(BreakpointClients, AClientLeavingTheRegistryTakesItsBreakpointsUnlessTheComponentRefuses) {
    BreakpointFixture f;
    auto leaving = std::make_unique<rvx_opal_test::TestInstance>(f.services.router, "test.leaving");
    const uint64_t kept = f.setId(kCode);
    const uint64_t gone = setFrom(f.target, *leaving);
    const uint64_t refused = setFrom(f.target, *leaving);
    const uint64_t alsoKept = f.setId(kCode);
    // The refusal has to be in place before the client goes, because the delete delegate is asked
    // while its departure is handled.
    f.component.refusedDeletes = {refused};
    leaving.reset();
    // The departure reaches the target through the router's queue, so the delegate calls and the
    // list can only be checked after draining.
    f.services.router.drainCurrentThread();
    EXPECT_EQ(f.component.deleteCalls, (std::vector<uint64_t>{gone, refused}));
    EXPECT_EQ(f.listedIds(), (std::vector<uint64_t>{kept, refused, alsoKept}));
    // Id 1 became free with the deleted breakpoint and is handed out again, while the refused id 2
    // stays taken.
    EXPECT_EQ(f.setId(kCode), gone);
}

// EVENT is read first and must be a string, and INST_ID must be a number only when the event is
// "removed". The last case shows the difference: an "added" event with a text INST_ID passes
// without an exception.
TEST(BreakpointClients, RegistryEventsWithoutAStringEventAreRefused) {
    const struct {
        std::map<std::string, OpalValue> fields;
        const char* thrown;
    } cases[] = {
        {{{"INST_ID", OpalValue::fromU64(2)}}, "Not implicitly converting Null to String."},
        {{{"EVENT", OpalValue::fromU64(5)}, {"INST_ID", OpalValue::fromU64(2)}},
         "Not implicitly converting NumberU64 to String."},
        {{{"EVENT", OpalValue::fromString("removed")}}, "Not implicitly converting Null to NumberU64."},
        {{{"EVENT", OpalValue::fromString("added")}, {"INST_ID", OpalValue::fromString("x")}}, ""},
    };
    for (const auto& c : cases) {
        BreakpointFixture f;
        f.setId(kCode);
        std::string errorText;
        std::string thrown;
        try {
            // The callback is called directly, without the router, so that its exception arrives
            // here and malformed fields can be passed in.
            EXPECT_EQ(f.target.registryChangedCallbacks.back()(0, c.fields, 0, 0, false, errorText), E_ok);
        } catch (const OpalErrorTypeMismatch& mismatch) {
            EXPECT_EQ(mismatch.getErrorCode(), E_type_mismatch);
            thrown = mismatch.getMessage();
        }
        EXPECT_EQ(thrown, c.thrown);
        EXPECT_EQ(c.fields.count("EVENT") + c.fields.count("INST_ID"), c.fields.size()) << "the caller's map";
        // Neither a refused event nor an ignored one may cost the breakpoint set above, which has
        // id 0.
        EXPECT_EQ(f.listedIds(), std::vector<uint64_t>{0}) << c.thrown;
    }
}

TEST(BreakpointClients, APeerDeletesOnlyItsOwnBreakpoints) {
    BreakpointFixture f;
    PeerProcess peer(f.services.router);
    const uint64_t peerId = peer.connect("peer.debugger");
    const uint64_t target = f.target.getInstId();
    const uint64_t others = f.setId(kCode);
    EXPECT_EQ(peer.call(target, "breakpoint_set", "type:'code',address:2,spaceId:0").text, "1");
    // The notification below brings no answer to read an id from. It follows from the order
    // instead: 0 and 1 are taken, so the next one is 2.
    const uint64_t byNotification = 2;
    OpalOutgoingRequest request;
    request.beginRequest("breakpoint_set", target);
    request.getParams().addString(OpalPreEncodedKey("type"), "register");
    request.getParams().addU64(OpalPreEncodedKey("rscId"), 0);
    request.expectsResponse = false;
    f.client.reportingCaller.sendRequest(request);
    f.services.router.drainCurrentThread();

    // The peer gets the same answer as for an id that does not exist, both for a breakpoint set by
    // an ordinary request and for one set by a notification. The delegate must not have been asked
    // in either case.
    for (uint64_t foreign : {others, byNotification}) {
        EXPECT_EQ(peer.call(target, "breakpoint_delete", "bptId:" + std::to_string(foreign)).text,
                  "E_unknown_breakpoint_id: Unknown breakpoint id");
    }
    EXPECT_TRUE(f.component.deleteCalls.empty());
    EXPECT_EQ(peer.call(target, "breakpoint_delete", "bptId:1").text, "null");
    EXPECT_EQ(f.listedIds(), (std::vector<uint64_t>{others, byNotification}));
    EXPECT_EQ(f.call("breakpoint_delete", "{bptId:2}").text, "null") << "in-process callers are not checked";
    EXPECT_NE(peerId, 0u);
}

// A breakpoint set for an instance that leaves while the target first asks
// to be told of leaving instances goes with it: the unregistration, queued
// behind the request, is taken while the target waits for that answer.
TEST(BreakpointClients, ABreakpointOfAnInstanceThatLeavesMeanwhileGoesWithIt) {
    BreakpointFixture f;
    PeerProcess peer(f.services.router);
    peer.connect("peer.debugger");
    // Both messages are handed over before the router runs, so the unregistration is already
    // waiting when the target starts on the request.
    peer.post(f.target.getInstId(), "breakpoint_set", "type:'code',address:2,spaceId:0");
    peer.postLeaving();
    f.services.router.processPendingMessages(false);
    EXPECT_TRUE(f.listedIds().empty());
    // Once both messages are dealt with, no bytes may remain charged to the peer's channel.
    EXPECT_EQ(f.services.router.connectionBudget()->bytesOf(peer.channelId), 0u);
}

TEST(BreakpointClients, InterceptionOverASocketIsRefusedBeforeAnyPidIsLookedAt) {
    BreakpointFixture f;
    // The list is taken before the peer connects: looking the peer up in it
    // would throw E_unknown_instance_id.
    f.target.getInstanceList();
    PeerProcess peer(f.services.router);
    peer.connect("peer.debugger");
    const std::string interception =
        "type:'code',address:1,spaceId:0,interceptionParams:"
        "{interception:true,callback:0x400000,userData:0}";
    EXPECT_EQ(peer.call(f.target.getInstId(), "breakpoint_set", interception).text,
              "E_error_setting_breakpoint: Intercept feature is not supported for out-of-process request");
    // The same breakpoint without interception is accepted, and its id 0 shows that the refused
    // request used up none.
    EXPECT_EQ(peer.call(f.target.getInstId(), "breakpoint_set", "type:'code',address:1,spaceId:0").text, "0");
}

TEST(BreakpointClients, TheAddOnsEndCallsNoDelegate) {
    rvx_opal_test::OpalServicesFixture services;
    rvx_opal_test::TestInstance client{services.router, "test.client"};
    OpalInstance target{&services.router, "test.target", OpalInstance::FLAG_THROW_ON_ERROR};
    FakeComponent component;
    // The add-on is held by pointer, unlike in BreakpointFixture, so that it can end while the
    // target and the component are still alive.
    auto breakpoints = std::make_unique<OpalInstanceBreakpoint>(&target);
    breakpoints->setBreakpointSetDelegate(&component, &FakeComponent::set);
    breakpoints->setBreakpointDeleteDelegate(&component, &FakeComponent::remove);
    // A breakpoint has to exist when the add-on ends, otherwise the empty list of delete calls
    // would prove nothing.
    EXPECT_EQ(setFrom(target, client), 0u);
    breakpoints.reset();
    EXPECT_TRUE(component.deleteCalls.empty());
}

}  // namespace
