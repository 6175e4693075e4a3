/*
 * Sends requests through an OpalRequestSender wired to a scripted connection, then checks the
 * return value, the words that left, the waits made and what is still pending. sendRequest gives a
 * request its id and hands its words to the sink; a response later enters through
 * pendingRequests.opalHandleMessage, which finds the waiting request by that id. Some responses
 * come from the connection's script, others are delivered by the test itself or from a second
 * thread. Each test, and each pass of a policy loop, builds a new ConnectedSender, so ids and
 * pending entries start afresh.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>
#include <thread>

#include "opal/core/opal_error_exception.h"
#include "opal/core/opal_value.h"
#include "opal/instance/opal_request_sender.h"
#include "tests/opal/instance/opal_test_fakes.h"
#include "tests/support/process_clock.h"

using namespace opal::r0main;
using namespace opal_instance_test;
using testing::HasSubstr;

namespace {

// The instId sits in the upper 32 bits and leaves the lower 32 to the counter: kInst5 is
// 0x0000000500000000, and the id after counter value 1 is 0x0000000500000001.
constexpr uint64_t kInst5 = uint64_t{5} << 32;
// Must match the sender's wording exactly, because errorMessage and the exception message are
// compared for equality; only the last error text may hold more around it.
const char kNoInstIdText[] =
    "Calling instance has no instId yet. instanceRegistry_registerInstance() must be called before calling "
    "Opal "
    "functions.";

// Only starts the request. Tests set expectsResponse or noWait between this call and the send,
// since the sender reads them while sending. Target 7 is the id that the resolver in the error
// response test turns into a name.
void beginPing(OpalOutgoingRequest& request, uint64_t target = 7) {
    request.beginRequest("instance_ping", target);
}

// A step that delivers no response. With E_ok the wait merely came back, so the sender has to wait
// again; with an error code the send fails.
ScriptedConnection::Step code(OpalErrorCode rc) {
    ScriptedConnection::Step step;
    step.code = rc;
    return step;
}

}  // namespace

TEST(RequestSender, IdsCarryTheInstIdAboveACounterThatGoesOnFromTheRegistration) {
    ConnectedSender rig;
    rig.sender.callerIdBase = 0;  // the registration request, before the instId is known
    rig.connection.script = {answer("result:null"), answer("result:null"), answer("result:null")};
    OpalOutgoingRequest registration;
    beginPing(registration, 0);
    EXPECT_TRUE(rig.sender.sendRequest(registration, true));
    EXPECT_EQ(registration.requestId, 0u);

    // Only the base is replaced. The registration used counter value 0, so the next ids are kInst5
    // | 1 and kInst5 | 2; a counter restarted here would give kInst5 | 0 first.
    rig.sender.callerIdBase = kInst5;
    for (uint64_t expected : {kInst5 | 1, kInst5 | 2}) {
        OpalOutgoingRequest request;
        beginPing(request);
        EXPECT_TRUE(rig.sender.sendRequest(request, true));
        EXPECT_EQ(request.requestId, expected);
        const Words& sent = rig.connection.sink.messages.back();
        // The top byte 0xE0 marks a request that carries an id, and word 1 is that id, so the
        // record and the sent words must agree.
        EXPECT_EQ(sent[0] >> 56, 0xE0u);
        EXPECT_EQ(sent[1], expected);
    }
}

TEST(RequestSender, NotificationIsSentWithoutIdAndReturnsAtOnce) {
    ConnectedSender rig;
    OpalOutgoingRequest notification;
    beginPing(notification);
    notification.expectsResponse = false;
    // False here does not mean failure: no response exists that could be reported as a success,
    // and nothing is thrown although throwing is asked for.
    EXPECT_FALSE(rig.sender.sendRequest(notification, true));
    ASSERT_EQ(rig.connection.sink.messages.size(), 1u);
    // A notification differs from a request in its top byte, 0xE1 instead of 0xE0, and its id word
    // stays 0.
    EXPECT_EQ(rig.connection.sink.messages[0][0] >> 56, 0xE1u);
    EXPECT_EQ(rig.connection.sink.messages[0][1], 0u);
    EXPECT_TRUE(rig.connection.waits.empty());
    EXPECT_EQ(rig.sender.pendingRequests.size(), 0u);
}

TEST(RequestSender, WithoutInstIdTheAnswerIsLocalAndNothingIsSent) {
    for (bool throwOnError : {false, true}) {
        SCOPED_TRACE(throwOnError);
        ConnectedSender rig;
        // This base marks a sender that has no instId yet. The check comes before sending, so
        // neither the sink nor the pending set sees the request.
        rig.sender.callerIdBase = OpalRequestSender::kNoInstIdBase;
        OpalOutgoingRequest request;
        beginPing(request);
        if (throwOnError) {
            try {
                rig.sender.sendRequest(request, true);
                ADD_FAILURE() << "no exception";
            } catch (const OpalErrorExceptionRequest& e) {
                EXPECT_EQ(e.getErrorCode(), E_not_connected);
                EXPECT_EQ(e.getMessage(), kNoInstIdText);
            }
        } else {
            EXPECT_FALSE(rig.sender.sendRequest(request, false));
            EXPECT_THAT(rig.sender.getLastErrorText(), HasSubstr(kNoInstIdText));
        }
        // The record is filled in under both policies, so a caller that catches the exception can
        // still read code and message from the request.
        EXPECT_EQ(request.errorCode, E_not_connected);
        EXPECT_EQ(request.errorMessage, kNoInstIdText);
        EXPECT_TRUE(rig.connection.sink.messages.empty());
        EXPECT_TRUE(rig.connection.waits.empty());
        EXPECT_EQ(rig.sender.pendingRequests.size(), 0u);
    }
}

TEST(RequestSender, ReadsResultAfterLettingTheConnectionDeliverUntilTheResponseCame) {
    ConnectedSender rig;
    // The first two waits return without a response and the third delivers it. This gives exactly
    // three entries in waits and shows that an E_ok from the connection alone does not end the
    // send.
    rig.connection.script = {code(E_ok), code(E_ok), answer("result:{x:5}")};
    OpalOutgoingRequest request;
    beginPing(request);
    ASSERT_TRUE(rig.sender.sendRequest(request, true));
    EXPECT_EQ(rig.connection.waits, (std::vector<bool>{true, true, true}));
    EXPECT_EQ(request.errorCode, E_ok);
    std::map<std::string, OpalValue> result;
    request.result.readObjectToMap(result);
    EXPECT_EQ(result.at("x").getAsU64(), 5u);
    EXPECT_EQ(rig.sender.pendingRequests.size(), 0u);
}

TEST(RequestSender, ErrorResponseThrowsOrLeavesItsTextByPolicy) {
    const std::string error = "error:{code:0xE100,message:'Unknown instance id',data:{a:1}}";
    for (bool throwOnError : {false, true}) {
        SCOPED_TRACE(throwOnError);
        ConnectedSender rig;
        // Gives a name to id 7 only. It is the reason the call is expected to read
        // "caller->target.instance_ping(" in the error text.
        rig.logger.instanceNameResolver = [](uint64_t id) { return id == 7 ? "target" : ""; };
        rig.connection.script = {answer(error)};
        OpalOutgoingRequest request;
        beginPing(request);
        std::string text;
        if (throwOnError) {
            try {
                rig.sender.sendRequest(request, true);
                ADD_FAILURE() << "no exception";
            } catch (const OpalErrorExceptionRequest& e) {
                // The code 0xE100 in the response text is E_unknown_instance_id.
                EXPECT_EQ(e.getErrorCode(), E_unknown_instance_id);
                text = e.fullMessage();
            }
        } else {
            EXPECT_FALSE(rig.sender.sendRequest(request, false));
            text = rig.sender.getLastErrorText();
        }
        EXPECT_EQ(request.errorMessage, "Unknown instance id");
        std::map<std::string, OpalValue> data;
        request.errorData.readObjectToMap(data);
        EXPECT_EQ(data.at("a").getAsU64(), 1u);
        EXPECT_THAT(text, HasSubstr("Unknown instance id"));
        EXPECT_THAT(text, HasSubstr("caller->target.instance_ping("));
    }
}

TEST(RequestSender, ConnectionFailureThrowsAndTheLateResponseOnlyWarns) {
    // The record leaves scope while still in the pending set; its late
    // response must find no waiter instead of a destroyed record.
    ConnectedSender rig;
    // The only step fails, so sendRequest throws before any response has come.
    rig.connection.script = {code(E_io_error)};
    uint64_t id = 0;
    {
        OpalOutgoingRequest request;
        beginPing(request);
        try {
            rig.sender.sendRequest(request, true);
            ADD_FAILURE() << "no exception";
        } catch (const OpalErrorException& e) {
            EXPECT_EQ(e.getErrorCode(), E_io_error);
        }
        // Copied while the record still exists, because the late response below has to carry the
        // same id.
        id = request.requestId;
        // The failed send leaves the request registered. It is the end of the record's scope that
        // takes it out of the set, which the size 0 below confirms.
        EXPECT_EQ(rig.sender.pendingRequests.size(), 1u);
    }
    EXPECT_EQ(rig.sender.pendingRequests.size(), 0u);
    // The warning goes to standard output, so capturing has to start before the response is handed
    // over.
    testing::internal::CaptureStdout();
    rig.sender.pendingRequests.opalHandleMessage(responseWords(id, "result:null").data());
    EXPECT_THAT(
        capturedStdout(),
        HasSubstr("OpalPendingRequestSet: Received response with request id 0x0000000500000000 but no such "
                  "request is waiting for a response (numPendingRequests=0).\n"));
}

TEST(RequestSender, NoWaitRequestStaysPendingUntilAnsweredOrDestroyed) {
    ConnectedSender rig;
    OpalOutgoingRequest answered;
    beginPing(answered);
    answered.noWait = true;
    // Returns false with the request sent and registered: with noWait set, the result is not known
    // when the call returns.
    EXPECT_FALSE(rig.sender.sendRequest(answered, true));
    auto dropped = std::make_unique<OpalOutgoingRequest>();
    beginPing(*dropped);
    dropped->noWait = true;
    EXPECT_FALSE(rig.sender.sendRequest(*dropped, true));
    // Saved before the record is destroyed; the last part of the test needs the id of a request
    // that no longer exists.
    const uint64_t droppedId = dropped->requestId;
    EXPECT_TRUE(rig.connection.waits.empty());
    EXPECT_EQ(rig.sender.pendingRequests.size(), 2u);

    // Delivery stores the response in the record and clears pendingIn, so a request that has been
    // answered is already out of the set when it is destroyed.
    rig.sender.pendingRequests.opalHandleMessage(responseWords(answered.requestId, "result:3").data());
    ASSERT_NE(answered.response.load(), nullptr);
    EXPECT_EQ(answered.pendingIn.load(), nullptr);
    // Destroying a request that was never answered removes it from the set, which brings the size
    // from 1 to 0.
    dropped.reset();
    EXPECT_EQ(rig.sender.pendingRequests.size(), 0u);

    testing::internal::CaptureStdout();
    rig.sender.pendingRequests.opalHandleMessage(responseWords(droppedId, "result:null").data());
    // The second request of this sender has counter value 1, hence the id ending in 1.
    EXPECT_THAT(capturedStdout(), HasSubstr("request id 0x0000000500000001 but no such request"));
}

TEST(RequestSender, AContinuationRunsOnceWithTheAnswerAndNothingWaits) {
    ConnectedSender rig;
    std::vector<std::string> outcomes;
    // Writes one outcome as code, value and message, separated by spaces. The value stays 0 on an
    // error, and a success has an empty message, so result 3 becomes "0 3 " with a trailing space.
    const auto note = [&](OpalOutgoingRequest& answered) {
        uint64_t value = 0;
        if (answered.errorCode == E_ok) answered.result.readU64(value);
        outcomes.push_back(std::to_string(answered.errorCode) + " " + std::to_string(value) + " " +
                           answered.errorMessage);
    };
    auto first = std::make_shared<OpalOutgoingRequest>();
    beginPing(*first);
    auto second = std::make_shared<OpalOutgoingRequest>();
    beginPing(*second);
    rig.sender.sendRequestThen(first, note);
    rig.sender.sendRequestThen(second, note);
    // Both left, nobody waited for either, and the set keeps them.
    EXPECT_EQ(rig.connection.sink.messages.size(), 2u);
    EXPECT_TRUE(rig.connection.waits.empty());
    EXPECT_TRUE(outcomes.empty());
    EXPECT_EQ(rig.sender.pendingRequests.size(), 2u);

    // Answered out of order; each runs its continuation once, with its own
    // outcome, and is let go of.
    const uint64_t firstId = first->requestId, secondId = second->requestId;
    // From here on the set holds the remaining references. If it did not share ownership, the two
    // responses below would find no request; the ids were copied because first and second can no
    // longer be read.
    first.reset();
    second.reset();
    rig.sender.pendingRequests.opalHandleMessage(
        responseWords(secondId, "error:{code:" + std::to_string(E_timeout) + ",message:'late'}").data());
    rig.sender.pendingRequests.opalHandleMessage(responseWords(firstId, "result:3").data());
    // The second request was answered first, so its timeout outcome comes first in the list.
    EXPECT_EQ(outcomes, (std::vector<std::string>{std::to_string(E_timeout) + " 0 late", "0 3 "}));
    EXPECT_EQ(rig.sender.pendingRequests.size(), 0u);
    testing::internal::CaptureStdout();
    // The same id a second time: the request was let go of after its first answer, so this only
    // warns and the continuation does not run again.
    rig.sender.pendingRequests.opalHandleMessage(responseWords(firstId, "result:4").data());
    EXPECT_THAT(capturedStdout(), HasSubstr("no such request"));
    EXPECT_EQ(outcomes.size(), 2u);

    // Without an instId the continuation runs at once and nothing leaves.
    rig.sender.callerIdBase = OpalRequestSender::kNoInstIdBase;
    auto unsent = std::make_shared<OpalOutgoingRequest>();
    beginPing(*unsent);
    rig.sender.sendRequestThen(unsent, note);
    EXPECT_EQ(outcomes.back(), std::to_string(E_not_connected) + " 0 " + kNoInstIdText);
    // Still the two messages from the start of the test, so the third request never reached the
    // sink.
    EXPECT_EQ(rig.connection.sink.messages.size(), 2u);
}

TEST(RequestSender, ASetDestroyedFirstDropsItsContinuationsUnrun) {
    // Both variables are declared outside the inner scope because they are read after the sender
    // and its pending set are gone.
    bool ran = false;
    std::weak_ptr<OpalOutgoingRequest> kept;
    {
        ConnectedSender rig;
        auto request = std::make_shared<OpalOutgoingRequest>();
        beginPing(*request);
        // A weak pointer watches the request without keeping it alive.
        kept = request;
        // The pointer is moved in, so the test keeps no strong reference; that the request has not
        // expired afterwards shows that the sending side holds it.
        rig.sender.sendRequestThen(std::move(request), [&](OpalOutgoingRequest&) { ran = true; });
        EXPECT_FALSE(kept.expired());
    }
    EXPECT_TRUE(kept.expired());
    EXPECT_FALSE(ran);
}

TEST(RequestSender, ThreadWithoutQueueWaitsForAResponseDeliveredElsewhere) {
    ConnectedSender rig;
    // The script is empty, so the first wait already gives this code. Instead of failing, the
    // sender must then block until another thread delivers the response.
    rig.connection.whenScriptEnds = E_current_thread_does_not_have_a_message_queue;
    OpalOutgoingRequest request;
    beginPing(request);
    std::thread deliverer([&] {
        // A pendingIn that is not null shows the request is registered. Only then can a response
        // find it, and only then does this thread read requestId.
        zrk_test::awaitOrEnd([&] { return request.pendingIn.load() != nullptr; }, std::chrono::seconds(30),
                             "the request never waited for its response");
        // Gives the sending thread time to go from registering to actually waiting, so that the
        // response arrives during the wait.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        rig.sender.pendingRequests.opalHandleMessage(responseWords(request.requestId, "result:9").data());
    });
    EXPECT_TRUE(rig.sender.sendRequest(request, true));
    // The thread uses request and rig by reference, so it must end before either goes out of
    // scope.
    deliverer.join();
    uint64_t value = 0;
    request.result.readU64(value);
    EXPECT_EQ(value, 9u);
}

TEST(RequestSender, AbandonedWaitEndsAsInterruptedByPolicy) {
    for (bool throwOnError : {false, true}) {
        SCOPED_TRACE(throwOnError);
        ConnectedSender rig;
        rig.connection.whenScriptEnds = E_current_thread_does_not_have_a_message_queue;
        OpalOutgoingRequest request;
        beginPing(request);
        std::thread abandoner([&] {
            zrk_test::awaitOrEnd([&] { return request.pendingIn.load() != nullptr; },
                                 std::chrono::seconds(30), "the request never waited for its response");
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            // Ends the wait from another thread without any response; the sender reports it as
            // E_operation_interrupted.
            request.abandon();
        });
        // Started before the send so that it spans the whole wait. The abandoning thread sleeps
        // for 30 ms, so a limit of one second leaves ample room and still fails if the wait runs
        // on after abandon().
        zrk_test::ProcessClock clock;
        if (throwOnError) {
            try {
                rig.sender.sendRequest(request, true);
                ADD_FAILURE() << "no exception";
            } catch (const OpalErrorExceptionRequest& e) {
                EXPECT_EQ(e.getErrorCode(), E_operation_interrupted);
            }
        } else {
            EXPECT_FALSE(rig.sender.sendRequest(request, false));
            EXPECT_THAT(rig.sender.getLastErrorText(),
                        HasSubstr("Request abandoned while waiting for its response."));
        }
        abandoner.join();
        EXPECT_LT(clock.seconds(), 1.0);
        EXPECT_EQ(request.errorCode, E_operation_interrupted);
        // The request is still in scope here, so the abandoned wait itself took it out of the set,
        // unlike the connection failure above, where that happens on destruction.
        EXPECT_EQ(rig.sender.pendingRequests.size(), 0u);
    }
}

TEST(RequestSender, PendingSetTakesOnlyResponses) {
    ConnectedSender rig;
    // Having both an id and a method makes this a request, which the pending set must refuse
    // rather than look up id 1.
    const Words request = messageWords("{jsonrpc:'2.0',id:1,method:'instance_ping',params:{instId:5}}");
    try {
        rig.sender.pendingRequests.opalHandleMessage(request.data());
        ADD_FAILURE() << "no exception";
    } catch (const OpalInternalError& e) {
        EXPECT_EQ(e.getMessage(),
                  "OpalPendingRequestSet::opalHandleMessage() must only be called with responses.");
    }
}

namespace {

// Answers every request at once, from whichever thread sends it, and keeps
// the ids it saw.
class EchoSink : public OpalInterface {
public:
    explicit EchoSink(OpalPendingRequestSet& pending) : pending_(pending) {}
    void opalHandleMessage(const uint64_t* message) override {
        {
            // The lock covers only the insertion. It is released before the response is delivered,
            // so the pending set does its work without this mutex held.
            std::lock_guard<std::mutex> lock(mutex);
            ids.insert(message[1]);
        }
        pending_.opalHandleMessage(responseWords(message[1], "result:null").data());
    }

    std::mutex mutex;
    // Keeps duplicates. Were two sends to share an id, both entries would remain and the
    // comparison with a plain set would show it.
    std::multiset<uint64_t> ids;

private:
    // Held by reference, so the set has to live as long as messages may arrive here.
    OpalPendingRequestSet& pending_;
};

}  // namespace

TEST(RequestSender, SendsFromTwoThreadsNeverShareAnId) {
    ConnectedSender rig;
    EchoSink echo(rig.sender.pendingRequests);
    // Replaces the recording sink. The response now comes back inside the send itself, so a
    // request must be in the pending set before its words leave; otherwise its own response would
    // find no waiter.
    rig.sender.sendInterface = &echo;
    constexpr int kSendsPerThread = 1000;
    auto sendMany = [&] {
        for (int i = 0; i < kSendsPerThread; ++i) {
            OpalOutgoingRequest request;
            beginPing(request);
            EXPECT_TRUE(rig.sender.sendRequest(request, true));
        }
    };
    std::thread other = opal_instance_test::programThread(sendMany);
    sendMany();
    other.join();
    // The test reads ids without the mutex, which is fine once join() has ended the other sender.
    // Two threads with 1000 sends each give 2000 entries.
    ASSERT_EQ(echo.ids.size(), 2u * kSendsPerThread);
    // Copying into a set drops duplicates, so equal sizes mean that all 2000 ids differ.
    EXPECT_EQ(std::set<uint64_t>(echo.ids.begin(), echo.ids.end()).size(), echo.ids.size());
}
