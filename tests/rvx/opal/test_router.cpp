// The router without a simulation: routing by the message words, delivery on
// the owner thread (nested while handlers wait), the nesting bound, answers
// for requests a handler left unanswered, and removed channels.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "opal/core/opal_error_exception.h"
#include "rvx/opal/rvx_opal_router.h"
#include "tests/rvx/opal/router_test_support.h"
#include "tests/support/process_clock.h"

namespace {

using namespace rvx_opal_test;
using opal::r0main::E_current_thread_does_not_have_a_message_queue;
using opal::r0main::E_internal_error;
using opal::r0main::E_malformatted_request;
using opal::r0main::E_not_supported_while_instance_is_blocked;
using opal::r0main::E_ok;
using opal::r0main::E_unknown_instance_id;
using opal::r0main::OpalErrorExceptionRequest;
using opal_instance_test::messageWords;
using opal_instance_test::responseWords;

// Feeds raw message words or TestInstance calls into a router and checks what the receivers and
// the log got. Sending only queues a message; its handler runs when the thread owning the target's
// channel calls processPendingMessages, or while that thread waits in a call of its own. A
// capturing channel under this id plays the remote caller: answers to requests whose ids name it
// end up in its sink. The later tests add threads, to check channel ownership, request ids and
// sends from threads that act for nobody.
constexpr uint64_t kCaptureId = 1000;
// A request id holds the caller's instance id in its upper 32 bits and a number below, so
// 0x3E800000005 in the messages is request 5 of instance 1000.
constexpr uint64_t kCaptureCaller = kCaptureId << 32;

struct RoutingCase {
    const char* what;
    Words message;
    // What reaches the capturing channel (instId 1000): the message itself,
    // an error answer, or nothing.
    enum { Arrives, Refused, Nothing } outcome;
    // For ids this is the full 16-digit form: 77 << 32 | 1 is logged as 0x0000004d00000001.
    const char* logged;  // a part of the one log line, or "" for none
};

TEST(OpalRouterRouting, MessagesGoByTheirWordsOrAreAnsweredOrDropped) {
    // The top byte of word 0 tells the kind of message, such as 0xE1 for a notification and 0xE2
    // for a response; 0xB0 is not one the router routes.
    const Words notAMessage{0xB000000000000002ULL, 0};
    const RoutingCase cases[] = {
        {"request", messageWords("{jsonrpc:'2.0',id:0x3E800000005,method:'f',params:{instId:1000}}"),
         RoutingCase::Arrives, ""},
        {"notification", messageWords("{jsonrpc:'2.0',method:'f',params:{instId:1000}}"),
         RoutingCase::Arrives, ""},
        {"response to the channel's instance", responseWords(kCaptureCaller | 7, "result:5"),
         RoutingCase::Arrives, ""},
        {"request to an unknown instance",
         messageWords("{jsonrpc:'2.0',id:0x3E800000006,method:'f',params:{instId:77}}"), RoutingCase::Refused,
         ""},
        {"notification to an unknown instance", messageWords("{jsonrpc:'2.0',method:'f',params:{instId:77}}"),
         RoutingCase::Nothing, ""},
        {"answer to a notification", responseWords(0, "result:null"), RoutingCase::Nothing, ""},
        {"response nobody takes", responseWords(uint64_t{77} << 32 | 1, "result:null"), RoutingCase::Nothing,
         "0x0000004d00000001"},
        {"no message", notAMessage, RoutingCase::Nothing, "0xb000000000000002"},
    };
    // Each case gets its own router and sink, so neither a message nor a log line of one case can
    // count for the next.
    for (const RoutingCase& c : cases) {
        SCOPED_TRACE(c.what);
        rvx::OpalRouter router;
        CapturingChannel capture(router, kCaptureId);
        // Starts after the setup, so the log holds only what routing and delivery write.
        testing::internal::CaptureStdout();
        router.getSendInterface()->opalHandleMessage(c.message.data());
        EXPECT_EQ(router.processPendingMessages(false), E_ok);
        const std::string log = testing::internal::GetCapturedStdout();
        // An empty expectation is strict: the router must then write nothing at all, not merely
        // something else.
        if (*c.logged)
            EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        else
            EXPECT_EQ(log, "");
        switch (c.outcome) {
            case RoutingCase::Arrives:
                EXPECT_EQ(capture.sink.messages, std::vector<Words>{c.message});
                break;
            case RoutingCase::Refused:
                // ASSERT rather than EXPECT, as the lines below index the first message and would
                // read past an empty vector.
                ASSERT_EQ(capture.sink.messages.size(), 1u);
                // Word 1 is the request id; the refusal must repeat it, or the caller could not
                // match it to its request.
                EXPECT_EQ(capture.sink.messages[0][1], c.message[1]);
                EXPECT_EQ(readErrorAnswer(capture.sink.messages[0]),
                          (ErrorAnswer{E_unknown_instance_id, "Unknown instance id"}));
                break;
            case RoutingCase::Nothing:
                EXPECT_TRUE(capture.sink.messages.empty());
                break;
        }
    }
}

TEST(OpalRouterDelivery, OnlyThreadsOwningAChannelHaveAQueueAndAWaitEndsWithinItsSlice) {
    rvx::OpalRouter router;
    std::atomic<int> elsewhere{-1};
    // The new thread has registered no channel, so even a waiting call must return with the error
    // instead of blocking. join() also orders the write before the read below.
    std::thread([&] { elsewhere = router.processPendingMessages(true); }).join();
    EXPECT_EQ(elsewhere, E_current_thread_does_not_have_a_message_queue);

    zrk_test::ProcessClock clock;
    // The test registers no channel itself, yet gets E_ok: constructing the router is enough to
    // give this thread a queue.
    EXPECT_EQ(router.processPendingMessages(true), E_ok);
    // Nothing is queued, so the call above waits in vain; it must still come back by itself, or
    // loops that poll a flag around it would hang.
    EXPECT_LT(clock.seconds(), 1.0);
}

// nest(n) on A or B calls nest(n - 1) on the other one until n is 0, and
// answers with the deepest n's depth count.
struct PingPong {
    // The handlers capture this and references to both members, so a PingPong must stay where it
    // was constructed and outlive its calls.
    explicit PingPong(rvx::OpalRouter& router) : a(router, "test.A"), b(router, "test.B") {
        wire(a, b);
        wire(b, a);
    }
    void wire(TestInstance& self, TestInstance& other) {
        self.offer("nest", [this, &self, &other](OpalReceivedRequest& request) {
            const uint64_t n = TestInstance::argN(request);
            // Plain counters suffice: both instances belong to one thread, and their handlers nest
            // on its stack rather than run side by side.
            ++depth;
            deepest = std::max(deepest, depth);
            // The call blocks this handler while the thread delivers the other instance's request
            // inside it. Starting with n = 4, depth goes 1, 2, 3, 4, 5, and the 5 seen at n = 0 is
            // passed back unchanged through every level.
            const uint64_t reached = n == 0 ? depth : self.call(other.getInstId(), "nest", n - 1);
            // Runs before the decrement and the answer, so the hook acts with the whole chain
            // still on the stack.
            if (n == 0) onDeepest();
            --depth;
            self.answer(request, reached);
        });
    }
    TestInstance a, b;
    uint64_t depth = 0, deepest = 0;
    // A function that does nothing, as calling an empty std::function would throw.
    std::function<void()> onDeepest = [] {};
};

TEST(OpalRouterDelivery, SelfCallsAndChainsNestOnTheCallingThread) {
    rvx::OpalRouter router;
    PingPong instances(router);
    instances.a.offer("twice", [&](OpalReceivedRequest& request) {
        // A handler calling its own instance: the nested delivery has to happen on this same
        // thread, or the call would wait forever. "twice" does not touch depth, so nest(0) answers
        // 1 and the result is 2.
        instances.a.answer(request, 2 * instances.a.call(instances.a.getInstId(), "nest", 0));
    });
    EXPECT_EQ(instances.a.call(instances.a.getInstId(), "twice"), 2u);
    EXPECT_EQ(instances.a.call(instances.b.getInstId(), "nest", 4), 5u);
    // The high-water mark shows that the five handlers were active at once, not one after another.
    EXPECT_EQ(instances.deepest, 5u);
}

TEST(OpalRouterDelivery, AnAnswerNeverOvertakesWhatWasQueuedBeforeIt) {
    rvx::OpalRouter router;
    CapturingChannel capture(router, kCaptureId);
    TestInstance b(router, "test.B");
    b.offer("f", [&](OpalReceivedRequest& request) {
        // Both messages go to the capturing channel, the notification first; the answer has to
        // queue behind it although a caller may be waiting for it.
        b.notify(kCaptureId, "first");
        b.answer(request, 5);
    });
    const Words request = messageWords(
        "{jsonrpc:'2.0',id:0x3E800000005,method:'f',params:{instId:" + std::to_string(b.getInstId()) + "}}");
    router.getSendInterface()->opalHandleMessage(request.data());
    // One call is enough for b's request and for the two messages its handler queues during the
    // delivery.
    EXPECT_EQ(router.processPendingMessages(false), E_ok);
    ASSERT_EQ(capture.sink.messages.size(), 2u);
    EXPECT_EQ(capture.sink.messages[0][0] >> 56, 0xE1u);  // the notification
    EXPECT_EQ(capture.sink.messages[1][0] >> 56, 0xE2u);  // then the answer
    EXPECT_EQ(capture.sink.messages[1][1], request[1]);
}

TEST(OpalRouterDelivery, ARequestBeyondTheNestingBoundIsRefusedAndANotificationWaitsInItsPlace) {
    rvx::OpalRouter router;
    PingPong instances(router);
    std::vector<std::string> events;
    instances.a.offer("note", [&](OpalReceivedRequest& request) {
        events.push_back("note " + std::to_string(TestInstance::argN(request)) + " at depth " +
                         std::to_string(instances.depth));
    });
    // At the bound: the notification stays queued while a request is refused
    // and its refusal, a response, is delivered.
    instances.onDeepest = [&] {
        // Sent from the 32nd nested handler, where the thread may deliver no further one. It is
        // delivered one level up, while the caller of nest(0) waits: that handler has already
        // lowered depth, hence "at depth 31".
        instances.a.notify(instances.a.getInstId(), "note", 1);
        try {
            instances.a.call(instances.a.getInstId(), "note", 0);
        } catch (const OpalErrorExceptionRequest& refused) {
            // Recorded before either note, which shows that the refusal got past the notification
            // queued ahead of it.
            events.push_back(refused.getMessage());
        }
    };
    // 32 nested deliveries are allowed: nest(31) on the top one reaches n = 0.
    EXPECT_EQ(instances.a.call(instances.a.getInstId(), "nest", rvx::OpalRouter::kMaxNesting - 1),
              rvx::OpalRouter::kMaxNesting);
    // Queued with no handler active, so the drain below delivers it at depth 0.
    instances.a.notify(instances.a.getInstId(), "note", 2);
    router.processPendingMessages(false);
    EXPECT_EQ(events, (std::vector<std::string>{"Request nesting too deep on the delivering thread.",
                                                "note 1 at depth 31", "note 2 at depth 0"}));

    try {
        // One more than the chain above: n = 32 down to 0 needs 33 deliveries. The refusal of the
        // last one is thrown in the 32nd handler and passes through each waiting call to this one
        // with its code and text. Keep this chain last, since the throw skips each handler's
        // --depth.
        instances.a.call(instances.a.getInstId(), "nest", rvx::OpalRouter::kMaxNesting);
        ADD_FAILURE() << "the 33rd nested request was delivered";
    } catch (const OpalErrorExceptionRequest& refused) {
        EXPECT_EQ(refused.getErrorCode(), E_not_supported_while_instance_is_blocked);
        EXPECT_EQ(refused.getMessage(), "Request nesting too deep on the delivering thread.");
    }
}

struct FaultCase {
    const char* what;
    Words message;  // from the capturing channel to test.A (instId 2)
    // Error answers only; an empty list means that no error may reach the caller.
    std::vector<ErrorAnswer> answers;
    const char* logged;
};

// The request with its method name's word replaced by a number.
Words withNumberAsMethod(Words request) {
    // Word 3 of a request is its method name. The parameter is a copy, so the caller's words stay
    // as they were.
    request.at(3) = 5;
    return request;
}

TEST(OpalRouterDelivery, RequestsThatHandlersLeaveUnansweredAreAnsweredByTheRouter) {
    const FaultCase cases[] = {
        {"method not a String",
         withNumberAsMethod(
             messageWords("{jsonrpc:'2.0',id:0x3E800000001,method:'throws',params:{instId:2}}")),
         {{E_malformatted_request, opal::r0main::kMalformattedRequestMessage}},
         "Received malformatted request"},
        {"handler throws",
         messageWords("{jsonrpc:'2.0',id:0x3E800000001,method:'throws',params:{instId:2}}"),
         {{E_internal_error, "no luck"}},
         "no luck"},
        {"handler answers, then throws",
         messageWords("{jsonrpc:'2.0',id:0x3E800000001,method:'answersThenThrows',params:{instId:2}}"),
         {},
         "no luck"},
        {"notification's handler throws",
         messageWords("{jsonrpc:'2.0',method:'throws',params:{instId:2}}"),
         {},
         "no luck"},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.what);
        rvx::OpalRouter router;
        CapturingChannel capture(router, kCaptureId);
        TestInstance a(router, "test.A");
        // The messages in the table are written with instId 2, the id the first TestInstance of a
        // fresh router gets; with another id every case would test an unknown instance instead.
        ASSERT_EQ(a.getInstId(), 2u);
        a.offer("throws", [](OpalReceivedRequest&) { throw std::runtime_error("no luck"); });
        a.offer("answersThenThrows", [&](OpalReceivedRequest& request) {
            // The request already has its answer, so the exception may only be logged; a second
            // answer would reach a caller that no longer waits.
            a.answer(request, 1);
            throw std::runtime_error("no luck");
        });
        testing::internal::CaptureStdout();
        router.getSendInterface()->opalHandleMessage(c.message.data());
        router.processPendingMessages(false);
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        std::vector<ErrorAnswer> answers;
        // Word 3 of a response is its error code, 0 on success. The regular answer 1 of
        // "answersThenThrows" is therefore passed over, and only answers made from a fault are
        // collected.
        for (const Words& response : capture.sink.messages)
            if (response[3] != 0) answers.push_back(readErrorAnswer(response));
        EXPECT_EQ(answers, c.answers);
    }
}

TEST(OpalRouterChannels, RequestsQueuedForAnUnregisteredChannelAreAnsweredUnknown) {
    rvx::OpalRouter router;
    CapturingChannel capture(router, kCaptureId);
    uint64_t idle = 0;
    // The registering thread becomes the channel's owner. It shares the capture's sink, so a
    // request wrongly delivered to it would show up in the count below.
    std::thread([&] {
        // Owned by a thread that never drains.
        idle = router.registerChannel(&capture.sink);
        router.bindRoute(idle, 500);
    }).join();
    const Words request = messageWords("{jsonrpc:'2.0',id:0x3E800000009,method:'f',params:{instId:500}}");
    router.getSendInterface()->opalHandleMessage(request.data());
    // The request now waits in the queue of a thread that has ended, and nothing has been
    // delivered yet.
    EXPECT_TRUE(capture.sink.messages.empty());
    // Called from a thread that does not own the channel. The waiting request must turn into an
    // answer to its caller, instance 1000, which this thread's drain then delivers.
    router.unregisterChannel(idle);
    router.processPendingMessages(false);
    ASSERT_EQ(capture.sink.messages.size(), 1u);
    EXPECT_EQ(capture.sink.messages[0][1], request[1]);
    EXPECT_EQ(readErrorAnswer(capture.sink.messages[0]),
              (ErrorAnswer{E_unknown_instance_id, "Unknown instance id"}));
}

TEST(OpalRouterChannels, AFunctionUnregisteredByANestedRequestWhileItsCallWaitsOutlivesTheCall) {
    rvx::OpalRouter router;
    TestInstance a(router, "test.A");
    TestInstance b(router, "test.B");
    std::string kept = "state the call still reads";
    // The closure reads a and kept through its captures after the nested call returns. By then
    // "drop" has unregistered it, so the router's side must keep the function alive until the
    // running call ends.
    a.offer("ec_x", [&](OpalReceivedRequest& request) {
        const uint64_t answered = a.call(b.getInstId(), "work");
        a.answer(request, answered + kept.size());
    });
    a.offer("drop", [&](OpalReceivedRequest& request) {
        a.functionDecoder.unregisterFunction("ec_x");
        a.answer(request, 0);
    });
    // Closes the circle: ec_x on a waits for work on b, which waits for drop on a, all on one
    // thread's stack.
    b.offer("work",
            [&](OpalReceivedRequest& request) { b.answer(request, 100 + b.call(a.getInstId(), "drop")); });
    // drop answers 0, work adds 100, and ec_x adds the 26 characters of kept, which gives 126.
    EXPECT_EQ(b.call(a.getInstId(), "ec_x"), 100 + kept.size());
    EXPECT_FALSE(a.functionDecoder.hasFunction("ec_x"));
}

TEST(OpalRouterThreads, SendsOfOneInstanceFromTwoThreadsGetDistinctIdsAndTheirOwnAnswers) {
    constexpr uint64_t kSends = 1000;
    rvx::OpalRouter router;
    TestInstance a(router, "test.A");
    TestInstance b(router, "test.B");
    b.offer("echo", [&](OpalReceivedRequest& request) { b.answer(request, TestInstance::argN(request)); });
    std::vector<uint64_t> ids[2];
    std::atomic<int> wrong{0}, running{2};
    auto sender = [&](std::vector<uint64_t>& sent, uint64_t base) {
        for (uint64_t i = 0; i < kSends; ++i) {
            OpalOutgoingRequest request;
            request.beginRequest("echo", b.getInstId());
            // The two senders use separate ranges, 0 to 999 and 1048576 to 1049575, so an answer
            // handed to the wrong thread cannot match.
            request.getParams().addU64(kArgN, base + i);
            a.throwingCaller.sendRequest(request);
            uint64_t echoed = 0;
            request.result.readU64(echoed);
            if (echoed != base + i) ++wrong;
            // Each thread fills its own vector, and the test reads them only after both joins, so
            // they need no lock.
            sent.push_back(request.requestId);
        }
        // Comes after the last answer was received; the delivering loop must not stop earlier, or
        // a sender would wait for good.
        --running;
    };
    // Each thread does the program's own work.
    std::thread first = opal_instance_test::programThread([&] { sender(ids[0], 0); });
    std::thread second = opal_instance_test::programThread([&] { sender(ids[1], 1u << 20); });
    // The instances' owner delivers.
    while (running) router.processPendingMessages(true);
    first.join();
    second.join();
    EXPECT_EQ(wrong, 0);
    std::set<uint64_t> distinct(ids[0].begin(), ids[0].end());
    distinct.insert(ids[1].begin(), ids[1].end());
    // A number used twice, within a thread or across both, would leave fewer than 2000 ids in the
    // set.
    EXPECT_EQ(distinct.size(), 2 * kSends);
}

// Sends the request on a thread nobody marked, serving the router meanwhile;
// whether the send came back. A send that waits for an answer which never
// comes is given up after 20 s of the process's time, so that the test ends.
bool sendsFromAnUnmarkedThread(rvx::OpalRouter& router, TestInstance& sender, OpalOutgoingRequest& request) {
    std::atomic<bool> sent{false};
    std::thread unmarked([&] {
        // A refusal has to come back in request.errorCode, which the test reads once the thread
        // has been joined.
        sender.reportingCaller.sendRequest(request);
        sent = true;
    });
    zrk_test::ProcessClock clock;
    while (!sent && clock.seconds() < 20) router.processPendingMessages(true);
    // Read before abandon(), which lets the send return and sent become true; reading it after the
    // join would report every send as come back.
    const bool cameBack = sent;
    if (!cameBack) request.abandon();
    // The thread uses this function's locals and the caller's request by reference, so it must end
    // before the return.
    unmarked.join();
    return cameBack;
}

TEST(OpalRouterThreads, WhatAThreadNobodyMarkedSendsIsRefusedAtOnceWithALine) {
    rvx::OpalRouter router;
    TestInstance a(router, "test.A");
    TestInstance b(router, "test.B");
    // Not atomic: b's handlers run on this thread, which owns its channel, whichever thread sends.
    int calls = 0;
    b.offer("f", [&](OpalReceivedRequest& request) {
        ++calls;
        b.answer(request, 1);
    });
    // A request of the global instance's own, pending under the id that a
    // request sent with id base 0 (a registration's) takes.
    constexpr uint32_t kCounter = 77;
    OpalOutgoingRequest globals;
    globals.requestId = kCounter;
    auto& globalPending = router.globalInstance().requestSender.pendingRequests;
    // Sets the trap for the second case: that request also gets id 77, so a refusal looked up by
    // id alone would complete this one instead.
    globalPending.insert(globals);
    struct Case {
        const char* name;
        uint64_t callerIdBase;
        const char* function;
        uint64_t target;
    };
    const Case cases[] = {
        {"a request", a.getInstId() << 32, "f", b.getInstId()},
        {"a registration, whose id base is 0", 0, "instanceRegistry_registerInstance", 0},
    };
    testing::internal::CaptureStdout();
    // A notification has no answer that could carry the refusal, so the log line checked at the
    // end is its only trace.
    std::thread([&] { a.notify(b.getInstId(), "f"); }).join();
    for (const Case& c : cases) {
        a.requestSender.callerIdBase = c.callerIdBase;
        // Set again for each case, so that each request is number 77: under a's own id base in the
        // first case, and exactly globals' id in the second.
        a.requestSender.requestCounter = kCounter;
        OpalOutgoingRequest request;
        request.beginRequest(c.function, c.target);
        EXPECT_TRUE(sendsFromAnUnmarkedThread(router, a, request)) << c.name << " waited for an answer";
        EXPECT_EQ(request.errorCode, E_internal_error) << c.name;
    }
    // Gives a its real id base back, so that whatever it sends from here on carries its own
    // instance id again.
    a.requestSender.callerIdBase = a.getInstId() << 32;
    // Delivers anything queued by mistake, so that the check of calls below would notice it.
    router.processPendingMessages(false);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(globals.response.load(), nullptr) << "another's refusal answered the global instance's request";
    // globals is a local declared after the router and is destroyed before it, so its entry must
    // leave the pending requests first.
    globalPending.forgetRequest(globals);
    EXPECT_NE(log.find("Dropped a notification: made for nobody known"), std::string::npos) << log;
    EXPECT_NE(log.find("Request made on a thread that acts for nobody known"), std::string::npos) << log;
}

}  // namespace
