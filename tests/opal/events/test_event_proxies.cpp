// Proxy event sources: registration, streams created in the target under a
// shadow here, the forwarded calls, unregistration, and a shadow that
// outlives its source's name; each with a target that answers late, as does
// the source of a new event buffer's stream.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "opal/instance/opal_held_request.h"
#include "opal/records/opal_event_source_info.h"
#include "opal/records/opal_record_keys.h"
#include "tests/opal/events/event_test_support.h"

namespace {

using namespace opal_events_test;

// The target of the proxy source "GLOBAL" (its evSrcId 4 there): keeps the
// params of every call and answers as the test sets it up.
class FakeTarget : public rvx_opal_test::TestInstance {
public:
    explicit FakeTarget(rvx::OpalRouter& router) : TestInstance(router, "test.remote") {
        for (const char* method : {"event_getEventSource", "eventStream_create", "eventStream_destroy",
                                   "eventStream_enable", "eventStream_getCounter", "eventStream_getState",
                                   "eventStream_setTraceRanges", "eventStream_action"}) {
            // The methods share one handler, so a call to any of them is recorded and can be held
            // the same way. A method not listed here, such as eventStream_disable, never reaches
            // handle and leaves no trace in calls.
            offer(method, [this](OpalReceivedRequest& request) { handle(request); });
        }
    }

    // Method and params of each call, then forgotten.
    std::vector<std::string> takeCalls() {
        std::vector<std::string> taken;
        // Swapping empties the record, so the next takeCalls shows just what arrived after this
        // one. Tests use it both to read the calls and to drop those of their own setup.
        taken.swap(calls);
        return taken;
    }

    // Answers the calls held so far, in order.
    void answerHeld() {
        std::vector<OpalHeldRequest> answering;
        // The held calls are moved out first: a call that arrives while these are answered goes
        // into the emptied member and waits for the next round, instead of growing the vector
        // under the loop.
        answering.swap(held);
        for (const OpalHeldRequest& call : answering) {
            // The answer goes through answer and not handle, so a held call is not recorded a
            // second time.
            OpalReceivedRequest request = call.open();
            answer(request);
        }
    }

    // The id given to the next eventStream_create that is answered, whatever minEsId the call
    // asked for; this lets a test answer below the minimum or beyond the id range. It is read when
    // answering, so for a held call the value at answerHeld counts.
    uint64_t nextEsId = 0;
    bool refuseDestroy = false;
    // Calls are kept unanswered until answerHeld.
    bool hold = false;
    std::vector<std::string> calls;

private:
    void handle(OpalReceivedRequest& request) {
        const std::string& method = request.getMethodName();
        const std::string text = wordJsonToJsonText(request.getMessage(), Compact);
        // The 9 skips "params" with its quotes (8 characters) and the colon. The rest of the text
        // is kept, including the brace that closes the whole request, so {..."params":{"esId":3}}
        // is recorded as {"esId":3}}. This is why the expected calls below end in one brace more
        // than their params need.
        calls.push_back(method + " " + text.substr(text.find("\"params\"") + 9));
        // Recording comes before this check, so a held call already shows in takeCalls while its
        // sender still waits.
        if (hold) {
            held.emplace_back(request);
            return;
        }
        answer(request);
    }

    void answer(OpalReceivedRequest& request) {
        const std::string& method = request.getMethodName();
        if (method == "eventStream_destroy" && refuseDestroy) {
            request.setErrorResponse(E_unknown_event_stream_id, "Unknown event stream id", std::string());
        } else if (method == "event_getEventSource") {
            EventSourceInfo info;
            request.getMandatoryArg(recordkeys::kName, info.name);
            // Deliberately unlike the id 1 that GLOBAL gets in the instance under test, so a
            // forwarded creation shows which of the two ids was sent. The name is echoed from the
            // request, so a proxy can be registered here under whatever name a test picks.
            info.evSrcId = 4;
            writeEventSourceInfo(request.beginResponse(), info);
        } else if (method == "eventStream_create") {
            request.beginResponse().writeU64(nextEsId);
        } else if (method == "eventStream_getCounter") {
            request.beginResponse().writeU64(42);
        } else if (method == "eventStream_getState") {
            // Members out of order.
            OpalWordJsonWriter& writer = request.beginResponse();
            // Written b before a, while the forwarding test expects {"a":2,"b":1}: the answer that
            // reaches the client has its members sorted by key, not copied through as text.
            OpalWordJsonObjectWriter state = writer.beginObject();
            state.addU64(OpalPreEncodedKey("b"), 1);
            state.addU64(OpalPreEncodedKey("a"), 2);
            state.close();
        } else {
            // Reached by eventStream_enable, eventStream_setTraceRanges and eventStream_action,
            // and by eventStream_destroy unless refuseDestroy is set.
            request.setOkResponse();
        }
        request.finishResponse(*sendInterface);
    }

    std::vector<OpalHeldRequest> held;
};

// Starts with two sources in the instance under test: INST with id 0 and the proxy GLOBAL with id
// 1. Expected ids in the tests count on from there.
struct ProxyFixture : EventFixture {
    ProxyFixture() {
        // Members are initialised before the constructor's body runs, so remote is already there
        // to answer the event_getEventSource that registration sends it.
        const Answer answer = call("event_registerProxyEventSource",
                                   "{name:'GLOBAL',targetInstId:" + id(remote.getInstId()) + "}");
        EXPECT_EQ(answer.text, "null");
        // Drops that event_getEventSource, so a test's first takeCalls starts with its own calls.
        remote.takeCalls();
    }
    // A stream of GLOBAL (evSrcId 1 here) answered by the target with esId.
    Answer createProxied(uint64_t esId, const std::string& params = "") {
        remote.nextEsId = esId;
        return call("eventStream_create", "{evSrcId:1,ecInstId:" + id(receiver.getInstId()) +
                                              (params.empty() ? "" : "," + params) + "}");
    }
    std::string r() const { return id(remote.getInstId()); }
    // A call from the client that nobody waits for: its answer's text once
    // it has come, empty before.
    std::shared_ptr<std::string> callLater(const std::string& method, const std::string& params) {
        // Request and text are shared because the answer may come long after this function has
        // returned; the callback holds its own reference to text, and the test reads the same
        // string through the returned pointer.
        auto request = std::make_shared<OpalOutgoingRequest>();
        opal_services_test::beginCall(*request, target.getInstId(), method, parseParams(params));
        auto text = std::make_shared<std::string>();
        client.requestSender.sendRequestThen(request, [text](OpalOutgoingRequest& answered) {
            *text = answered.errorCode == E_ok ? wordJsonToJsonText(answered.result.getPosition(), Compact)
                                               : opal_services_test::failureLine(answered);
        });
        // Runs the pending work until nothing more can happen without the target. With remote.hold
        // set, the call is then waiting in held and the text is still empty; otherwise the answer
        // may already be there.
        services.router.drainCurrentThread();
        return text;
    }
    // The target's answers alone are not enough: the router must be drained for the waiting
    // instance to go on with them and for its own answer to reach the client.
    void answerHeld() {
        remote.answerHeld();
        services.router.drainCurrentThread();
    }

    // Declared in the derived fixture, so it is built after the router it refers to and destroyed
    // before it.
    FakeTarget remote{services.router};
};

// The listing shows the target's description under the local id 1, not the target's 4. A name
// already in use is refused whether its holder is a proxy (GLOBAL) or an ordinary source (INST).
TEST(ProxyRegistration, ListsTheNameUnderTheProxysIdAndRefusesDuplicates) {
    ProxyFixture f;
    EXPECT_EQ(f.call("event_getEventSource", "{name:'GLOBAL'}").text,
              "{\"name\":\"GLOBAL\",\"fields\":[],\"evSrcId\":1}");
    const std::string self = id(f.target.getInstId());
    for (const char* name : {"GLOBAL", "INST"}) {
        EXPECT_EQ(f.call("event_registerProxyEventSource",
                         "{name:'" + std::string(name) + "',targetInstId:" + f.r() + "}")
                      .text,
                  "E_event_source_already_registered: Event already registered with instance Id = " + self);
    }
    // The refusals were decided here, without asking the target.
    EXPECT_TRUE(f.remote.takeCalls().empty());
    EXPECT_EQ(f.call("event_unregisterProxyEventSource", "{name:'NONE'}").text,
              "E_unknown_event_source: Event is unknown to instance ID = " + self);
    // INST exists but is no proxy, which has its own message, different from that of the unknown
    // name above.
    EXPECT_EQ(f.call("event_unregisterProxyEventSource", "{name:'INST'}").text,
              "E_unknown_event_source: Event is not registered with instance ID = " + self);
}

// Two registrations wait at the target together. LATE reserves its name against a second
// registration, but neither takes an id before its answer: OWN, added directly in between, gets 2,
// and LATE gets 3 once answered.
TEST(ProxyRegistration, WaitsForTheTargetWhileTheInstanceServesOthers) {
    ProxyFixture f;
    f.remote.hold = true;
    const auto registered =
        f.callLater("event_registerProxyEventSource", "{name:'LATE',targetInstId:" + f.r() + "}");
    EXPECT_EQ(*registered, "");
    // The target still holds its calls, so this can succeed only if the instance goes on serving
    // while a registration waits.
    EXPECT_EQ(f.call("event_getEventSource", "{name:'INST'}").code, E_ok);
    const std::string self = id(f.target.getInstId());
    // Refused at once although LATE is not registered yet; had this call asked the target too, it
    // would have been held like the first.
    EXPECT_EQ(f.call("event_registerProxyEventSource", "{name:'LATE',targetInstId:" + f.r() + "}").text,
              "E_event_source_already_registered: Event already registered with instance Id = " + self);
    // The owner's source of the same name, added meanwhile, stays.
    const auto late =
        f.callLater("event_registerProxyEventSource", "{name:'OWN',targetInstId:" + f.r() + "}");
    // Added after the proxy registration of OWN passed its first check, so the clash can be
    // noticed only when the target's answer arrives and the name is looked at again.
    f.events.addEventSource("OWN");
    f.answerHeld();
    EXPECT_EQ(*late,
              "E_event_source_already_registered: Event already registered with instance Id = " + self);
    EXPECT_EQ(f.call("event_getEventSource", "{name:'OWN'}").text,
              "{\"name\":\"OWN\",\"fields\":[],\"evSrcId\":2}");
    // Entry 2 must still be the ordinary source and not have been turned into a proxy by the late
    // answer.
    EXPECT_FALSE(f.events.entry(2).isProxy);
    EXPECT_EQ(*registered, "null");
    EXPECT_EQ(f.call("event_getEventSource", "{name:'LATE'}").text,
              "{\"name\":\"LATE\",\"fields\":[],\"evSrcId\":3}");
}

// The caller leaves between its request and the target's answer. The answer then arrives for a
// registrar that is gone and must not add the source.
TEST(ProxyRegistration, ARegistrarThatLeftMeanwhileRegistersNothing) {
    ProxyFixture f;
    f.remote.hold = true;
    std::shared_ptr<std::string> registered;
    {
        rvx_opal_test::TestInstance leaving(f.services.router, "test.leaving");
        auto request = std::make_shared<OpalOutgoingRequest>();
        opal_services_test::beginCall(*request, f.target.getInstId(), "event_registerProxyEventSource",
                                      f.parseParams("{name:'LATE',targetInstId:" + f.r() + "}"));
        leaving.requestSender.sendRequestThen(request, [](OpalOutgoingRequest&) {});
        // Drained inside the block so that the request has reached the target and is held there
        // before leaving is destroyed.
        f.services.router.drainCurrentThread();
    }
    // Lets the instance under test learn of the departure before the target answers; the order of
    // these two is what the test is about.
    f.services.router.drainCurrentThread();
    f.answerHeld();
    EXPECT_FALSE(f.events.hasEventSource("LATE"));
}

// Five streams fill ids 0 to 4, so the target is asked for an id of at least 5. It answers 7, and
// the shadow takes that same id here, leaving 5 and 6 as free slots.
TEST(ProxyStreams, CreationAsksTheTargetAboveTheTableAndGrowsItToTheAnswer) {
    ProxyFixture f;
    for (int i = 0; i < 5; ++i) f.createdId();
    EXPECT_EQ(f.createProxied(7, "stop:true,fields:[],syncEc:true").text, "7");
    const std::string rcv = id(f.receiver.getInstId());
    // The request carries the target's evSrcId 4 in place of the local 1, and minEsId and isProxy
    // are added. The client's stop is not passed on.
    EXPECT_EQ(f.remote.takeCalls(),
              std::vector<std::string>{"eventStream_create {\"instId\":" + f.r() +
                                       ",\"evSrcId\":4,\"ecInstId\":" + rcv +
                                       ",\"fields\":[],\"syncEc\":true,\"minEsId\":5,\"isProxy\":true}}"});
    ASSERT_NE(f.events.getStream(7), nullptr);
    EXPECT_TRUE(f.events.getStream(7)->proxy);
    // The skipped ids are free.
    EXPECT_EQ(f.createdId(), 5u);
    EXPECT_EQ(f.createdId(), 6u);
    EXPECT_EQ(f.createdId(), 8u);
}

// Stream and shadow must share one id, so an answer that cannot be used here means the stream just
// made at the target has to be destroyed again. With minEsId 3, an answer of 2 is too low; 70000
// lies beyond the highest id, 65535.
TEST(ProxyStreams, AnswersBelowTheMinimumOrBeyondTheIdsAreDestroyedAtTheTarget) {
    const struct {
        uint64_t answered;
        const char* text;
    } cases[] = {
        {2, "E_internal_error: Error: Target event stream Id is less than the minimum requested"},
        {70000, "E_internal_error: Error: Target event stream Id is out of range"},
    };
    for (const auto& c : cases) {
        ProxyFixture f;
        f.createdId();
        EXPECT_EQ(f.createProxied(c.answered, "minEsId:3").text, c.text);
        const std::vector<std::string> calls = f.remote.takeCalls();
        ASSERT_EQ(calls.size(), 2u);
        // calls[0] is the creation itself; the destroy names the id the target answered, not the
        // one asked for.
        EXPECT_EQ(calls[1],
                  "eventStream_destroy {\"instId\":" + f.r() + ",\"esId\":" + id(c.answered) + "}}");
        EXPECT_EQ(f.events.getStream(c.answered), nullptr);
        // Id 0 was taken at the start and the failed creation kept nothing, so the next stream
        // gets 1.
        EXPECT_EQ(f.createdId(), 1u);
    }
}

TEST(ProxyStreams, CallsAreForwardedWithTheTargetsIdAndAnswered) {
    ProxyFixture f;
    ASSERT_EQ(f.createProxied(3).text, "3");
    f.remote.takeCalls();
    // Left open at the end, so that a row can add its further params before closing the braces.
    const std::string head = "{\"instId\":" + f.r() + ",\"esId\":3";
    // The rows pin down what is sent on: ranges comes before aspect whatever the client's order,
    // and an esId inside an action stays as given (5), since just the outer one names the stream.
    // A row with an empty forwarded text expects no recorded call: eventStream_disable is not
    // offered by the target, and a missing ranges is refused here before anything is sent.
    const struct {
        const char* method;
        const char* params;
        const char* answer;
        std::string forwarded;
    } cases[] = {
        {"eventStream_enable", "", "null", "eventStream_enable " + head + "}}"},
        {"eventStream_getCounter", "", "42", "eventStream_getCounter " + head + "}}"},
        {"eventStream_getState", "", "{\"a\":2,\"b\":1}", "eventStream_getState " + head + "}}"},
        {"eventStream_setTraceRanges", ",aspect:':pc',ranges:[1,2,3]", "null",
         "eventStream_setTraceRanges " + head + ",\"ranges\":[1,2,3],\"aspect\":\":pc\"}}"},
        {"eventStream_action", ",action:{action:'eventStream_enable'}", "null",
         "eventStream_action " + head + ",\"action\":{\"action\":\"eventStream_enable\"}}}"},
        {"eventStream_action", ",action:{action:'x',esId:5}", "null",
         "eventStream_action " + head + ",\"action\":{\"action\":\"x\",\"esId\":5}}}"},
        {"eventStream_disable", "", "E_function_not_supported_by_instance", ""},
        {"eventStream_setTraceRanges", ",aspect:':pc'",
         "E_missing_mandatory_argument: Missing mandatory argument. {\"name\":\"ranges\"}", ""},
    };
    for (const auto& c : cases) {
        const std::string answer = f.call(c.method, std::string("{esId:3") + c.params + "}").text;
        // Compared as far as the expected text reaches, so a row may give just the error's name
        // and leave out the message after it.
        EXPECT_EQ(answer.substr(0, std::string(c.answer).size()), c.answer) << c.method << c.params;
        const std::vector<std::string> calls = f.remote.takeCalls();
        EXPECT_EQ(calls,
                  c.forwarded.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.forwarded})
            << c.method << c.params;
    }
}

// Source and receiver were valid when the creation was sent, so they must be looked up again when
// the target answers. By then the target has made stream 3, which nothing here would own, so it is
// destroyed there.
TEST(ProxyStreams, ACreationWhoseSourceOrReceiverWentMeanwhileIsRefusedAndDropsTheTargetsStream) {
    const struct {
        const char* gone;
        const char* answer;
    } cases[] = {
        {"source", "E_unknown_event_source_id: Unknown event source id"},
        {"receiver", "E_unknown_callback_instance_id: the receiving instance has gone"},
    };
    for (const auto& c : cases) {
        ProxyFixture f;
        auto leaving = std::make_unique<Receiver>(f.services.router, "test.leaving");
        f.remote.hold = true;
        f.remote.nextEsId = 3;
        const auto created =
            f.callLater("eventStream_create", "{evSrcId:1,ecInstId:" + id(leaving->getInstId()) + "}");
        // The creation already held stays held; later calls, such as the destroy expected below,
        // are answered at once.
        f.remote.hold = false;
        if (std::string(c.gone) == "source") {
            EXPECT_EQ(f.call("event_unregisterProxyEventSource", "{name:'GLOBAL'}").text, "null");
        } else {
            leaving.reset();
            f.services.router.drainCurrentThread();
        }
        // Removes the creation from the record, so the list checked below holds just what the late
        // answer set off.
        f.remote.takeCalls();
        EXPECT_EQ(*created, "");
        f.answerHeld();
        EXPECT_EQ(*created, c.answer) << c.gone;
        EXPECT_EQ(f.remote.takeCalls(),
                  std::vector<std::string>{"eventStream_destroy {\"instId\":" + f.r() + ",\"esId\":3}}"})
            << c.gone;
        EXPECT_EQ(f.events.getStream(3), nullptr) << c.gone;
    }
}

// The answer to a destroy must remove the shadow it was sent for, not whatever holds that id by
// then.
TEST(ProxyStreams, ADestroyAnsweredLateLeavesANewStreamUnderTheSameIdAlone) {
    ProxyFixture f;
    f.createProxied(2);
    f.remote.hold = true;
    // This destroy waits at the target. The unregistration below sends its own for the same
    // shadow, which is answered at once and frees id 2 while the first is still open.
    const auto destroyed = f.callLater("eventStream_destroy", "{esId:2}");
    f.remote.hold = false;
    // The shadow goes another way meanwhile, and its id is given again.
    EXPECT_EQ(f.call("event_unregisterProxyEventSource", "{name:'GLOBAL'}").text, "null");
    // The proxied stream took id 2 in an empty table, so 0 and 1 are free and have to be filled
    // before 2 is given out again.
    for (uint64_t free = 0; free < 2; ++free) EXPECT_EQ(f.createdId(), free);
    EXPECT_EQ(f.createdId(), 2u);
    f.answerHeld();
    EXPECT_EQ(*destroyed, "null");
    ASSERT_NE(f.events.getStream(2), nullptr);
    // Not a proxy, so this is the ordinary stream created above and not the old shadow.
    EXPECT_FALSE(f.events.getStream(2)->proxy);
}

// Creating a buffer first asks the source's instance for the source by name. If the buffer has
// gone by the time that answer comes, the creation must end there without a stream being made for
// it.
TEST(EventBufferCreation, ABufferGoneWhileItsSourceWasAskedIsRefusedAndAsksNoMore) {
    ProxyFixture f;
    auto leaving = std::make_unique<Receiver>(f.services.router, "test.leaving");
    f.remote.hold = true;
    const auto created = f.callLater("eventBuffer_create",
                                     "{eventStreamInfos:[{sInstId:" + f.r() +
                                         ",evSrcName:'GLOBAL'}],ebcInstId:" + id(leaving->getInstId()) + "}");
    // Its receiver leaves, and the buffer with it.
    leaving.reset();
    f.services.router.drainCurrentThread();
    EXPECT_EQ(*created, "");
    f.answerHeld();
    EXPECT_EQ(*created, "E_unknown_event_buffer_id: Unknown event buffer id (in eventBuffer_create())");
    // The target is still holding, but held calls are recorded too, so an eventStream_create sent
    // after the answer would show up here.
    EXPECT_EQ(f.remote.takeCalls(), std::vector<std::string>{"event_getEventSource {\"instId\":" + f.r() +
                                                             ",\"name\":\"GLOBAL\"}}"});
}

TEST(ProxyUnregistration, DestroysEveryForwardedStreamFirst) {
    ProxyFixture f;
    f.createProxied(2);
    // After the shadow with id 2 the table has three slots, so the minimum asked for is 3 and the
    // answer 4 is accepted.
    f.createProxied(4);
    f.remote.takeCalls();
    EXPECT_EQ(f.call("event_unregisterProxyEventSource", "{name:'GLOBAL'}").text, "null");
    EXPECT_EQ(f.remote.takeCalls(),
              (std::vector<std::string>{"eventStream_destroy {\"instId\":" + f.r() + ",\"esId\":2}}",
                                        "eventStream_destroy {\"instId\":" + f.r() + ",\"esId\":4}}"}));
    EXPECT_EQ(f.events.getStream(2), nullptr);
    EXPECT_EQ(f.events.getStream(4), nullptr);
    EXPECT_FALSE(f.events.hasEventSource("GLOBAL"));
}

// The shadow disappears with its receiver, so the later unregistration finds no stream to destroy
// and sends the target nothing.
TEST(ProxyUnregistration, AShadowWhoseReceiverLeftIsNoLongerDestroyed) {
    ProxyFixture f;
    {
        Receiver leaving(f.services.router, "test.leaving");
        f.remote.nextEsId = 2;
        EXPECT_EQ(f.call("eventStream_create", "{evSrcId:1,ecInstId:" + id(leaving.getInstId()) + "}").text,
                  "2");
    }
    // The shadow is removed once the router has passed on the receiver's departure, not at the end
    // of the block.
    f.services.router.drainCurrentThread();
    EXPECT_EQ(f.events.getStream(2), nullptr);
    f.remote.takeCalls();
    EXPECT_EQ(f.call("event_unregisterProxyEventSource", "{name:'GLOBAL'}").text, "null");
    EXPECT_TRUE(f.remote.takeCalls().empty());
}

// The client still gets null: a target that refuses the destroy cannot keep the proxy registered,
// and its error appears on standard output instead.
TEST(ProxyUnregistration, ATargetsRefusalOfItsDestroyIsPrintedAndTheShadowGoesAnyway) {
    ProxyFixture f;
    f.createProxied(2);
    f.remote.refuseDestroy = true;
    testing::internal::CaptureStdout();
    EXPECT_EQ(f.call("event_unregisterProxyEventSource", "{name:'GLOBAL'}").text, "null");
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("E_unknown_event_stream_id: Unknown event stream id"), std::string::npos)
        << printed;
    EXPECT_EQ(f.events.getStream(2), nullptr);
    // INST is the one entry left; the proxy's own has gone.
    EXPECT_EQ(f.events.entryCount(), 1u);
}

// Deleting the source directly, unlike event_unregisterProxyEventSource, leaves its shadow in
// place. The old proxy entry stays as long as that shadow needs it to find its target, even when
// the name has been given to another source.
TEST(ProxyUnregistration, AShadowLeftBehindStillReachesItsOwnTarget) {
    ProxyFixture f;
    f.createProxied(2);
    // Its owner takes the name out of use; the shadow stays.
    f.events.deleteEventSource("GLOBAL");
    ASSERT_NE(f.events.getStream(2), nullptr);
    // The name again, now an ordinary source of this instance, under a new id.
    EXPECT_EQ(f.events.addEventSource("GLOBAL").info.evSrcId, 2u);
    // INST, the deleted proxy that still has a shadow, and the new GLOBAL.
    EXPECT_EQ(f.events.entryCount(), 3u);
    f.remote.takeCalls();
    const std::string lost = f.call("eventStream_getState", "{esId:2}").text;
    EXPECT_EQ(lost,
              "E_internal_error: Internal Error: Event stream has unknown event source name in this Opal "
              "instance. Opal instance = test.target Event name = GLOBAL");
    EXPECT_EQ(f.call("eventStream_destroy", "{esId:2}").text, "null");
    // One call in the record: the destroy reached the old target with the shadow's id, and the
    // eventStream_getState before it was refused without being forwarded.
    EXPECT_EQ(f.remote.takeCalls(),
              std::vector<std::string>{"eventStream_destroy {\"instId\":" + f.r() + ",\"esId\":2}}"});
    EXPECT_EQ(f.events.getStream(2), nullptr);
    // The removed proxy went with its last shadow.
    EXPECT_EQ(f.events.entryCount(), 2u);
    // Id 1 is not handed on to the new GLOBAL, which keeps id 2.
    EXPECT_EQ(f.call("eventStream_create", "{evSrcId:1,ecInstId:" + id(f.receiver.getInstId()) + "}").text,
              "E_unknown_event_source_id: Unknown event source id");
}

}  // namespace
