// Peers of the router without sockets: registration bound to the peer's own
// channel, the checks on what a peer sends, the responses it may give, the
// hold on its queued messages, what its departure answers, and its later
// messages waiting for a load of its that serves others between its pieces.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "opal/core/opal_block_allocator.h"
#include "opal/core/opal_error_exception.h"
#include "opal/records/opal_instance_info.h"
#include "rvx/opal/rvx_opal_router.h"
#include "tests/rvx/opal/router_test_support.h"
#include "tests/support/process_clock.h"

namespace {

using namespace rvx_opal_test;
using opal::r0main::E_argument_type_mismatch;
using opal::r0main::E_function_not_supported_by_instance;
using opal::r0main::E_malformatted_request;
using opal::r0main::E_not_connected;
using opal::r0main::E_ok;
using opal::r0main::E_unknown_callback_instance_id;
using opal::r0main::E_unknown_event_stream_id;
using opal::r0main::E_unknown_instance_id;
using opal::r0main::E_unsupported_argument_value;
using opal::r0main::OpalErrorExceptionRequest;
using opal_instance_test::copyMessage;
using opal_instance_test::messageWords;
using opal_instance_test::responseWords;

constexpr const char* kNoInstIdText =
    "Calling instance has no instId yet. instanceRegistry_registerInstance() must be called before calling "
    "Opal functions.";
constexpr const char* kDisconnectedText = "The target instance disconnected before answering.";

std::string hex(uint64_t value) {
    return "0x" + [&] {
        char text[20];
        std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(value));
        return std::string(text);
    }();
}

// The message with the word where its params begin (after a method name of
// one word) made a number.
Words paramsReplaced(Words message) {
    message[4] = 5;
    return message;
}

class FakePeer : public rvx::OpalPeer {
public:
    void send(const uint64_t* message) override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            sent_.push_back(copyMessage(message));
        }
        const auto kind = opal::r0main::wordjson::topByte(message[0]);
        if (answering && kind == 0xE0) answering(message[1]);
        if (answered && kind == 0xE2) answered(message[1]);
    }
    void hold(size_t bytes) override { held += bytes; }
    void release(size_t bytes) override { held -= bytes; }
    opal::r0main::SpareOwner* spareOwner() override { return owner; }

    std::vector<Words> takeSent() {
        std::lock_guard<std::mutex> lock(mutex_);
        return std::move(sent_);
    }
    std::atomic<size_t> held{0};
    opal::r0main::SpareOwner* owner = nullptr;
    // Called with the id of each request sent to the peer, as it is sent.
    std::function<void(uint64_t)> answering;
    // Called with the id of each answer sent to the peer, as it is sent.
    std::function<void(uint64_t)> answered;

private:
    std::mutex mutex_;
    std::vector<Words> sent_;
};

// A connection's spares: it admits all, counting them.
class CountingOwner final : public opal::r0main::SpareOwner {
public:
    ~CountingOwner() { giveBackSpares(); }
    size_t counted() const { return counted_; }

private:
    bool admitSpare(size_t bytes) noexcept override {
        counted_ += bytes;
        return true;
    }
    void releaseSpare(size_t bytes) noexcept override { counted_ -= bytes; }

    size_t counted_ = 0;
};

// A router with a local instance offering "f" (answers n + 1) and one peer.
class PeerFixture : public testing::Test {
protected:
    PeerFixture() {
        local.offer("f", [this](OpalReceivedRequest& request) {
            local.answer(request, TestInstance::argN(request) + 1);
        });
    }

    // Sends message as the peer would and delivers what it queued here.
    void fromPeer(const Words& message) { fromPeerOf(channelId, message); }
    void fromPeerOf(uint64_t channel, const Words& message) {
        router.receiveFromPeer(channel, message.data());
        router.processPendingMessages(false);
    }
    // Registers name from the peer; its instId.
    uint64_t registerOnPeer(const std::string& name, const std::string& channelArg = "channelId:999") {
        return registerOn(*peer, channelId, name, channelArg);
    }
    // The same from another peer, attached on channel.
    uint64_t registerOn(FakePeer& on, uint64_t channel, const std::string& name,
                        const std::string& channelArg = "channelId:999") {
        fromPeerOf(channel,
                   messageWords("{jsonrpc:'2.0',id:" + std::to_string(++registrations) +
                                ",method:'instanceRegistry_registerInstance',params:{instId:0,instName:'" +
                                name + "'," + channelArg + "}}"));
        const std::vector<Words> sent = on.takeSent();
        EXPECT_EQ(sent.size(), 1u);
        if (sent.empty() || sent[0][3] != 0) return 0;
        opal::r0main::OpalWordJsonReader reader(sent[0].data() + 4, sent[0].data() + sent[0].size());
        opal::r0main::InstanceInfo info;
        opal::r0main::readInstanceInfo(reader, info);
        return info.instId;
    }
    // The request number (1 by default) of the peer's instance caller to
    // target.
    static Words call(uint64_t caller, uint64_t target, const std::string& method,
                      const std::string& args = "", uint64_t number = 1) {
        return messageWords("{jsonrpc:'2.0',id:" + hex(caller << 32 | number) + ",method:'" + method +
                            "',params:{instId:" + std::to_string(target) + args + "}}");
    }

    rvx::OpalRouter router;
    TestInstance local{router, "component.local"};
    std::shared_ptr<FakePeer> peer = std::make_shared<FakePeer>();
    uint64_t channelId = router.attachPeer(peer);
    int registrations = 0;
};

TEST_F(PeerFixture, RegistrationBindsThePeersOwnChannelAndItsCallsAreAnsweredToIt) {
    // Another channel named in "channelId" is ignored.
    const uint64_t mine = registerOnPeer("peer.a", "channelId:" + std::to_string(local.channelId));
    ASSERT_GE(mine, 2u);

    fromPeer(call(mine, local.thisInstanceInfo.instId, "f", ",n:41"));
    const std::vector<Words> sent = peer->takeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], responseWords(mine << 32 | 1, "result:42"));
}

TEST_F(PeerFixture, RefusedCallsAreAnsweredToThePeerAndNeverDelivered) {
    const uint64_t mine = registerOnPeer("peer.a");
    const uint64_t target = local.thisInstanceInfo.instId;
    struct Refusal {
        const char* what;
        Words message;
        int64_t code;
        std::string text;
    };
    const Refusal refusals[] = {
        {"unregistered caller", call(mine + 100, target, "f"), E_not_connected, kNoInstIdText},
        {"caller 0 beyond registration", call(0, target, "f"), E_not_connected, kNoInstIdText},
        {"host addresses", call(mine, target, "instance_getCppInterfaceOpalInstance"),
         E_function_not_supported_by_instance, "instance does not support this function"},
        {"another's instance unregistered",
         call(mine, 0, "instanceRegistry_unregisterInstance", ",aInstId:" + std::to_string(target)),
         E_unknown_instance_id, "Unknown instance id"},
        {"events directed at another",
         call(mine, 0, "eventStream_create", ",evSrcId:0,ecInstId:" + std::to_string(target)),
         E_unknown_callback_instance_id, "ecInstId must be an instance registered on this connection."},
        {"no params object", paramsReplaced(call(mine, target, "f")), E_malformatted_request,
         opal::r0main::kMalformattedRequestMessage},
        {"a registration's name of another type",
         messageWords(
             "{jsonrpc:'2.0',id:9,method:'instanceRegistry_registerInstance',params:{instId:0,instName:5}}"),
         E_argument_type_mismatch, "Value is not a string."},
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.what);
        testing::internal::CaptureStdout();
        fromPeer(refusal.message);
        const std::string log = testing::internal::GetCapturedStdout();
        const std::vector<Words> sent = peer->takeSent();
        ASSERT_EQ(sent.size(), 1u) << log;
        EXPECT_EQ(sent[0][1], refusal.message[1]);
        EXPECT_EQ(readErrorAnswer(sent[0]), (ErrorAnswer{refusal.code, refusal.text}))
            << readErrorAnswer(sent[0]).message;
        EXPECT_EQ(peer->held, 0u);
        // Refused notifications are dropped without an answer.
        Words notification = refusal.message;
        notification[0] = (notification[0] & ~(uint64_t{0xFF} << 56)) | uint64_t{0xE1} << 56;
        notification[1] = 0;
        fromPeer(notification);
        EXPECT_TRUE(peer->takeSent().empty());
    }
}

TEST_F(PeerFixture, OwnInstancesMayBeNamed) {
    const uint64_t mine = registerOnPeer("peer.a");
    const uint64_t second = registerOnPeer("peer.b");
    fromPeer(call(mine, 0, "instanceRegistry_unregisterInstance", ",aInstId:" + std::to_string(second)));
    const std::vector<Words> sent = peer->takeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0][3], 0u);
    EXPECT_THROW(local.call(second, "f"), OpalErrorExceptionRequest);
}

TEST_F(PeerFixture, OnlyResponsesOwedToThePeerAreTaken) {
    const uint64_t mine = registerOnPeer("peer.a");
    std::thread caller = opal_instance_test::programThread([&] {
        // The local instance lives on this test thread; another instance waits here.
        EXPECT_EQ(local.call(mine, "g", 1), 7u);
    });
    std::vector<Words> sent;
    while (sent.empty()) {
        router.processPendingMessages(true);
        sent = peer->takeSent();
    }
    const uint64_t requestId = sent[0][1];
    testing::internal::CaptureStdout();
    fromPeer(responseWords(requestId + 1, "result:6"));  // never asked
    fromPeer(responseWords(requestId, "result:7"));
    fromPeer(responseWords(requestId, "result:8"));  // answered before
    const std::string log = testing::internal::GetCapturedStdout();
    caller.join();
    EXPECT_NE(log.find(hex(requestId + 1).substr(2)), std::string::npos) << log;
    // The second stray within 10 s of the first is counted, not written.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
}

TEST_F(PeerFixture, APeerGoneOrUnregisteredLeavesNoCallerWaiting) {
    const uint64_t first = registerOnPeer("peer.a");
    const uint64_t second = registerOnPeer("peer.b");
    for (const bool wholePeer : {false, true}) {
        SCOPED_TRACE(wholePeer ? "connection closed" : "instance unregistered");
        const uint64_t target = wholePeer ? second : first;
        std::atomic<bool> answered{false};
        std::thread leaving;
        peer->takeSent();
        // The caller waits on this thread, which delivers instance 0: the
        // peer's departure is handled here while the call waits.
        auto depart = [&] {
            zrk_test::awaitOrEnd([&] { return !peer->takeSent().empty(); }, std::chrono::seconds(30),
                                 "the call never reached the peer");
            if (wholePeer) {
                router.detachPeer(channelId);
            } else {
                router.receiveFromPeer(channelId, call(first, 0, "instanceRegistry_unregisterInstance",
                                                       ",aInstId:" + std::to_string(first))
                                                      .data());
            }
        };
        leaving = std::thread(depart);
        try {
            local.call(target, "g");
        } catch (const OpalErrorExceptionRequest& failure) {
            EXPECT_EQ(failure.getErrorCode(), E_not_connected);
            EXPECT_NE(std::string(failure.what()).find(kDisconnectedText), std::string::npos)
                << failure.what();
            answered = true;
        }
        leaving.join();
        EXPECT_TRUE(answered);
        router.processPendingMessages(false);
        EXPECT_THROW(local.call(target, "f"), OpalErrorExceptionRequest);
    }
}

TEST_F(PeerFixture, QueuedMessagesAreHeldUntilDelivered) {
    const uint64_t mine = registerOnPeer("peer.a");
    const Words message = call(mine, local.thisInstanceInfo.instId, "f");
    router.receiveFromPeer(channelId, message.data());
    const size_t one = peer->held;
    router.receiveFromPeer(channelId, message.data());
    // The memory each takes: its words, and its place in the queue beside.
    EXPECT_GT(one, message.size() * sizeof(uint64_t));
    EXPECT_GT(peer->held - one, message.size() * sizeof(uint64_t));
    router.processPendingMessages(false);
    EXPECT_EQ(peer->held, 0u);
    EXPECT_EQ(peer->takeSent().size(), 2u);
}

// A large block freed by a peer's request stays the peer's spare; one freed
// by a message of this process delivered within that request is nobody's.
TEST_F(PeerFixture, WhatAPeersDeliveryFreesIsItsSpareAndWhatOneNestedInItFreesNobodys) {
    CountingOwner owner;
    peer->owner = &owner;
    const uint64_t mine = registerOnPeer("peer.a");
    const uint64_t target = local.thisInstanceInfo.instId;
    constexpr size_t kBlock = size_t{1} << 20;
    local.offer("free", [&](OpalReceivedRequest& request) {
        opal::r0main::releaseBlock(opal::r0main::allocateBlock(kBlock), kBlock);
        if (!request.isNotification()) local.answer(request, 0);
    });
    local.offer("nest", [&](OpalReceivedRequest& request) {
        local.notify(target, "free");
        router.processPendingMessages(false);
        local.answer(request, 0);
    });
    fromPeer(call(mine, target, "free"));
    const size_t own = owner.counted();
    EXPECT_GE(own, kBlock);
    EXPECT_EQ(owner.spareBytes(), own);
    // The nested delivery takes the peer's spare again and frees it.
    fromPeer(call(mine, target, "nest"));
    EXPECT_EQ(owner.counted(), 0u);
    EXPECT_EQ(peer->takeSent().size(), 2u);
}

// What a departing peer asked for and what it was asked: its requests still
// queued are dropped (their answers would find no one), its notifications
// delivered, and its own requests routed back to it are not answered.
TEST_F(PeerFixture, AGonePeersQueuedRequestsAreDroppedAndItsNotificationsDelivered) {
    const uint64_t mine = registerOnPeer("peer.a");
    int calls = 0;
    local.offer("count", [&calls](OpalReceivedRequest&) { ++calls; });
    const uint64_t target = local.thisInstanceInfo.instId;
    const Words request = call(mine, target, "count");
    const Words notification =
        messageWords("{jsonrpc:'2.0',method:'count',params:{instId:" + std::to_string(target) + "}}");
    const Words toItself = call(mine, mine, "g");
    for (const Words* message : {&request, &toItself, &notification, &request})
        router.receiveFromPeer(channelId, message->data());
    EXPECT_EQ(peer->takeSent().size(), 1u) << "its request to itself";
    const size_t held = peer->held;
    testing::internal::CaptureStdout();
    router.detachPeer(channelId);
    EXPECT_GT(peer->held, notification.size() * sizeof(uint64_t));
    EXPECT_LT(peer->held, held);
    router.processPendingMessages(false);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(peer->held, 0u);
    EXPECT_TRUE(peer->takeSent().empty());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// A peer that goes on another thread (the server's) takes its queued
// requests along at once: its registration, sent just before it closed,
// never takes a turn of the thread that serves instance 0.
TEST_F(PeerFixture, APeerGoneElsewhereTakesItsQueuedRegistrationAlong) {
    router.receiveFromPeer(channelId,
                           messageWords("{jsonrpc:'2.0',id:1,method:'instanceRegistry_registerInstance',"
                                        "params:{instId:0,instName:'peer.a',channelId:0}}")
                               .data());
    ASSERT_GT(peer->held, 0u);
    std::thread([this] { router.detachPeer(channelId); }).join();
    EXPECT_EQ(peer->held, 0u);
    router.processPendingMessages(false);
    EXPECT_TRUE(peer->takeSent().empty()) << "the registration was answered";
}

// What a peer sent and still waits can be dropped, after it has gone as
// before: nothing of it is delivered and its hold is released.
TEST_F(PeerFixture, DroppingAPeersQueuedMessagesReleasesThem) {
    const uint64_t mine = registerOnPeer("peer.a");
    int calls = 0;
    local.offer("count", [&calls](OpalReceivedRequest&) { ++calls; });
    const uint64_t target = local.thisInstanceInfo.instId;
    const Words notification =
        messageWords("{jsonrpc:'2.0',method:'count',params:{instId:" + std::to_string(target) + "}}");
    for (const bool gone : {false, true}) {
        for (int n = 0; n < 3; ++n) router.receiveFromPeer(channelId, notification.data());
        router.receiveFromPeer(channelId, call(mine, target, "count").data());
        if (gone) router.detachPeer(channelId);
        EXPECT_TRUE(router.dropQueuedFrom(channelId)) << gone;
        EXPECT_EQ(peer->held, 0u) << gone;
        EXPECT_FALSE(router.dropQueuedFrom(channelId)) << gone;
    }
    router.processPendingMessages(false);
    EXPECT_EQ(calls, 0);
}

// A peer's registration that comes while the thread of instance 0 delivers
// at its nesting bound is refused to the peer, not lost for want of an
// instance to answer at.
TEST_F(PeerFixture, ARegistrationRefusedAtTheNestingBoundReachesThePeer) {
    const uint64_t target = local.thisInstanceInfo.instId;
    const Words registration = messageWords(
        "{jsonrpc:'2.0',id:77,method:'instanceRegistry_registerInstance',params:{instId:0,instName:'peer."
        "late'}}");
    std::vector<Words> sent;
    local.offer("nest", [&](OpalReceivedRequest& request) {
        if (TestInstance::argN(request) > 0) {
            local.call(target, "nest", TestInstance::argN(request) - 1);
        } else {
            router.receiveFromPeer(channelId, registration.data());
            router.processPendingMessages(false);
            sent = peer->takeSent();
        }
        local.answer(request, 0);
    });
    local.call(target, "nest", rvx::OpalRouter::kMaxNesting - 1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0][1], 77u);
    EXPECT_EQ(readErrorAnswer(sent[0]).code, opal::r0main::E_not_supported_while_instance_is_blocked);
}

// Requests routed to a peer that does not answer them: past the bound the
// caller is answered at once and the peer sees no more.
TEST_F(PeerFixture, APeerOwesAtMostItsBoundOfRequests) {
    const uint64_t mine = registerOnPeer("peer.a");
    for (uint64_t n = 1; n <= rvx::OpalRouter::kMaxOwedByPeer + 1; ++n)
        router.receiveFromPeer(channelId,
                               messageWords("{jsonrpc:'2.0',id:" + hex(mine << 32 | n) +
                                            ",method:'g',params:{instId:" + std::to_string(mine) + "}}")
                                   .data());
    const std::vector<Words> sent = peer->takeSent();
    ASSERT_EQ(sent.size(), 16385u);
    EXPECT_EQ(std::count_if(sent.begin(), sent.end(),
                            [](const Words& message) { return message[0] >> 56 == 0xE0; }),
              16384);
    EXPECT_EQ(sent.back()[1], mine << 32 | 16385);
    EXPECT_EQ(readErrorAnswer(sent.back()).code, opal::r0main::E_not_supported_while_instance_is_blocked);
}

// A request of this process's that a peer leaves unanswered: once overdue
// its caller is answered E_timeout naming the peer's instance, and the
// peer's late answer, or its going, reaches no one and logs nothing. A
// request of the peer's own, whose caller waits in the peer, never times out.
TEST_F(PeerFixture, AnOverdueRequestIsAnsweredToItsCallerAndThenForgotten) {
    using Clock = rvx::OpalRouter::Clock;
    const uint64_t mine = registerOnPeer("peer.a");
    fromPeer(call(mine, mine, "own"));
    const std::vector<Words> own = peer->takeSent();
    ASSERT_EQ(own.size(), 1u);
    for (const bool lateAnswer : {true, false}) {
        SCOPED_TRACE(lateAnswer ? "answered late" : "peer gone");
        const Clock::time_point before = Clock::now();
        std::atomic<bool> done{false};
        ErrorAnswer failed{0, std::string()};
        std::thread caller = opal_instance_test::programThread([&] {
            try {
                local.call(mine, "g");
            } catch (const OpalErrorExceptionRequest& failure) {
                failed = ErrorAnswer{static_cast<int64_t>(failure.getErrorCode()), failure.getMessage()};
            }
            done = true;
        });
        std::vector<Words> sent;
        while (sent.empty()) {
            router.processPendingMessages(true);
            sent = peer->takeSent();
        }
        const uint64_t requestId = sent[0][1];
        const Clock::time_point oldest = router.answerOverdue(before - std::chrono::seconds(1), "5 s");
        EXPECT_GE(oldest, before) << "not overdue yet, and the oldest waiting";
        EXPECT_LT(oldest, Clock::time_point::max());
        EXPECT_EQ(router.answerOverdue(Clock::now() + std::chrono::hours(1), "5 s"),
                  Clock::time_point::max());
        while (!done) router.processPendingMessages(true);
        caller.join();
        EXPECT_EQ(failed, (ErrorAnswer{opal::r0main::E_timeout, "no answer from peer.a within 5 s"}));
        EXPECT_TRUE(peer->takeSent().empty()) << "the peer's own request is still owed";
        testing::internal::CaptureStdout();
        if (lateAnswer)
            fromPeer(responseWords(requestId, "result:7"));
        else
            router.detachPeer(channelId);
        router.processPendingMessages(false);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    }
}

// A request the peer answers in time, or whose peer goes before it
// answers, is never answered E_timeout: a sweep later than it finds nothing.
TEST_F(PeerFixture, ARequestAnsweredOrAbandonedLeavesNothingOverdue) {
    using Clock = rvx::OpalRouter::Clock;
    const uint64_t mine = registerOnPeer("peer.a");
    for (const bool answered : {true, false}) {
        SCOPED_TRACE(answered ? "answered" : "peer gone");
        std::atomic<bool> done{false};
        int64_t code = 0;
        std::thread caller = opal_instance_test::programThread([&] {
            try {
                local.call(mine, "g");
            } catch (const OpalErrorExceptionRequest& failure) {
                code = failure.getErrorCode();
            }
            done = true;
        });
        std::vector<Words> sent;
        while (sent.empty()) {
            router.processPendingMessages(true);
            sent = peer->takeSent();
        }
        if (answered)
            fromPeer(responseWords(sent[0][1], "result:7"));
        else
            router.detachPeer(channelId);
        while (!done) router.processPendingMessages(true);
        caller.join();
        EXPECT_EQ(code, answered ? 0 : int64_t{E_not_connected});
        EXPECT_EQ(router.answerOverdue(Clock::now() + std::chrono::hours(1), "5 s"),
                  Clock::time_point::max());
    }
}

TEST_F(PeerFixture, APeerHoldsAtMostItsShareOfInstances) {
    for (size_t n = 0; n < rvx::OpalRouter::kMaxPeerInstances; ++n)
        ASSERT_NE(registerOnPeer("peer." + std::to_string(n)), 0u);
    fromPeer(messageWords(
        "{jsonrpc:'2.0',id:1,method:'instanceRegistry_registerInstance',params:{instId:0,instName:'one.more',"
        "channelId:1}}"));
    const std::vector<Words> sent = peer->takeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(readErrorAnswer(sent[0]),
              (ErrorAnswer{E_unsupported_argument_value, "A connection holds at most 256 instances."}));
}

// Peers are served in turn: the requests one peer pipelined keep their order,
// and another's that came after them waits for one of them, not for all.
TEST_F(PeerFixture, PeersAreServedInTurnEachInItsOwnOrder) {
    std::vector<uint64_t> served;
    local.offer("note", [&](OpalReceivedRequest& request) {
        served.push_back(TestInstance::argN(request));
        local.answer(request, 0);
    });
    const auto other = std::make_shared<FakePeer>();
    const uint64_t otherChannel = router.attachPeer(other);
    const uint64_t flooder = registerOnPeer("peer.flooder");
    const uint64_t newcomer = registerOn(*other, otherChannel, "peer.newcomer");
    const uint64_t target = local.thisInstanceInfo.instId;
    for (int n = 1; n <= 3; ++n)
        router.receiveFromPeer(channelId, call(flooder, target, "note", ",n:" + std::to_string(n)).data());
    router.receiveFromPeer(otherChannel, call(newcomer, target, "note", ",n:10").data());
    router.receiveFromPeer(channelId, call(flooder, target, "note", ",n:4").data());
    router.processPendingMessages(false);
    EXPECT_EQ(served, (std::vector<uint64_t>{1, 10, 2, 3, 4}));
}

// Its registration's answer is how a peer learns its instance's id: one sent
// as a notification, which is never answered, registers nothing and leaves
// its name free; the refusal is one line, not repeated within its interval.
TEST_F(PeerFixture, ARegistrationByNotificationRegistersNothingAndIsNotAnswered) {
    const Words notification = messageWords(
        "{jsonrpc:'2.0',method:'instanceRegistry_registerInstance',params:{instId:0,instName:'peer.n',"
        "channelId:0}}");
    testing::internal::CaptureStdout();
    fromPeer(notification);
    fromPeer(notification);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(peer->takeSent().empty());
    EXPECT_FALSE(router.peerRegistered(channelId));
    EXPECT_NE(log.find("An instance registers by request"), std::string::npos) << log;
    EXPECT_EQ(log.find("An instance registers by request", log.find("An instance registers by request") + 1),
              std::string::npos)
        << log;
    EXPECT_NE(registerOnPeer("peer.n"), 0u);
}

// The answer to a peer's request goes to the peer, also when the peer has
// unregistered the calling instance before the answer left.
TEST_F(PeerFixture, AnAnswerReachesThePeerWhoseCallerWasUnregisteredMeanwhile) {
    const uint64_t mine = registerOnPeer("peer.a");
    const uint64_t other = registerOnPeer("peer.b");
    router.receiveFromPeer(
        channelId,
        call(other, 0, "instanceRegistry_unregisterInstance", ",aInstId:" + std::to_string(mine)).data());
    router.receiveFromPeer(channelId, call(mine, local.thisInstanceInfo.instId, "f", ",n:41").data());
    router.processPendingMessages(false);
    const std::vector<Words> sent = peer->takeSent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], responseWords(other << 32 | 1, "result:null"));
    EXPECT_EQ(sent[1], responseWords(mine << 32 | 1, "result:42"));
}

// Authority is the message's: what the program sends while it serves a
// peer's request reaches its target with that peer's connection, and what an
// answer's continuation sends before it resumes any request is refused.
class OriginFixture : public PeerFixture {
protected:
    OriginFixture() {
        // Answers the connection its request came for, 0 for the program.
        local.offer("who", [this](OpalReceivedRequest& request) { local.answer(request, request.owner()); });
        // Asks local "who" while it serves, and answers what it heard.
        relay.offer("relay", [this](OpalReceivedRequest& request) {
            relay.answer(request, relay.call(local.thisInstanceInfo.instId, "who"));
        });
    }

    TestInstance relay{router, "component.relay"};
};

TEST_F(OriginFixture, WhatTheProgramSendsWhileItServesAPeerCarriesThatPeer) {
    const uint64_t mine = registerOnPeer("peer.a");
    fromPeer(call(mine, relay.thisInstanceInfo.instId, "relay"));
    const std::vector<Words> sent = peer->takeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], responseWords(mine << 32 | 1, "result:" + std::to_string(channelId)));
    // The program's own call carries none.
    EXPECT_EQ(relay.call(relay.thisInstanceInfo.instId, "relay"), 0u);
}

TEST_F(OriginFixture, AContinuationActsForNobodyUntilItResumesItsRequest) {
    auto ask = std::make_shared<OpalOutgoingRequest>();
    ask->beginRequest("f", local.thisInstanceInfo.instId);
    int64_t code = E_ok;
    relay.requestSender.sendRequestThen(ask, [&](OpalOutgoingRequest&) {
        try {
            relay.call(local.thisInstanceInfo.instId, "who");
        } catch (const OpalErrorExceptionRequest& refused) {
            code = refused.getErrorCode();
        }
    });
    router.processPendingMessages(false);
    EXPECT_EQ(code, opal::r0main::E_internal_error);
}

// A thread waits for a debugger only in its lowest levels: the two above
// serve requests alone, whatever debuggers leave waiting below.
TEST_F(PeerFixture, TheTopLevelsWaitForNoDebugger) {
    const uint64_t mine = registerOnPeer("peer.a");
    const uint64_t target = local.thisInstanceInfo.instId;
    std::vector<std::pair<unsigned, bool>> seen;  // depth, whether the debugger may be waited for
    local.offer("nest", [&](OpalReceivedRequest& request) {
        const uint64_t n = TestInstance::argN(request);
        seen.emplace_back(rvx::OpalRouter::kMaxNesting - static_cast<unsigned>(n), router.mayWaitFor(mine));
        EXPECT_TRUE(router.mayWaitFor(target));
        if (n > 0) local.call(target, "nest", n - 1);
        local.answer(request, 0);
    });
    local.call(target, "nest", rvx::OpalRouter::kMaxNesting - 1);
    ASSERT_EQ(seen.size(), rvx::OpalRouter::kMaxNesting);
    for (const auto& [depth, waits] : seen) EXPECT_EQ(waits, depth <= 30) << "at depth " << depth;
}

// Records what reaches its instance: a notification's n, or "answer".
class OrderRecorder : public opal::r0main::OpalInterface {
public:
    explicit OrderRecorder(std::function<std::string()> onAnswer) : onAnswer_(std::move(onAnswer)) {}
    void opalHandleMessage(const uint64_t* message) override {
        if (opal::r0main::wordjson::topByte(message[0]) == 0xE2) {
            seen.push_back(onAnswer_());
            return;
        }
        OpalReceivedRequest request(message);
        seen.push_back(std::to_string(TestInstance::argN(request)));
    }
    std::vector<std::string> seen;

private:
    std::function<std::string()> onAnswer_;
};

// A peer's answer keeps its place among what that peer sent after
// it, and its removal comes after its answer.
TEST_F(PeerFixture, APeersAnswerKeepsItsPlaceInThePeersOrder) {
    const uint64_t mine = registerOnPeer("peer.a");
    for (const bool leaves : {false, true}) {
        SCOPED_TRACE(leaves ? "the peer leaves after its answer" : "the peer notifies after its answer");
        OrderRecorder recorder(
            [&] { return router.peerRegistered(channelId) ? "answer" : "answer after removal"; });
        const uint64_t asker = leaves ? 601 : 600;
        const uint64_t recorderChannel = router.registerChannel(&recorder);
        ASSERT_TRUE(router.bindRoute(recorderChannel, asker));
        const uint64_t requestId = asker << 32 | 1;
        const Words ask = messageWords("{jsonrpc:'2.0',id:" + hex(requestId) +
                                       ",method:'g',params:{instId:" + std::to_string(mine) + "}}");
        router.getSendInterface()->opalHandleMessage(ask.data());
        ASSERT_EQ(peer->takeSent().size(), 1u);
        const auto note = [&](int n) {
            return messageWords("{jsonrpc:'2.0',method:'note',params:{instId:" + std::to_string(asker) +
                                ",n:" + std::to_string(n) + "}}");
        };
        router.receiveFromPeer(channelId, note(1).data());
        router.getSendInterface()->opalHandleMessage(note(100).data());  // the program's own
        router.receiveFromPeer(channelId, responseWords(requestId, "result:7").data());
        if (leaves)
            std::thread([&] { router.detachPeer(channelId); }).join();  // as the server thread does
        else
            router.receiveFromPeer(channelId, note(2).data());
        router.processPendingMessages(false);
        const std::vector<std::string> expected = leaves
                                                      ? std::vector<std::string>{"1", "100", "answer"}
                                                      : std::vector<std::string>{"1", "100", "answer", "2"};
        EXPECT_EQ(recorder.seen, expected);
        router.unregisterChannel(recorderChannel);
    }
}

// A leaving peer's notifications are delivered before its removal.
TEST_F(PeerFixture, ALeavingPeersNotificationsComeBeforeItsRemoval) {
    registerOnPeer("peer.a");
    std::vector<std::string> seen;
    local.offer("note", [&](OpalReceivedRequest& request) {
        seen.push_back(std::to_string(TestInstance::argN(request)) +
                       (router.peerRegistered(channelId) ? "" : " after removal"));
    });
    const auto note = [&](int n) {
        return messageWords("{jsonrpc:'2.0',method:'note',params:{instId:" +
                            std::to_string(local.thisInstanceInfo.instId) + ",n:" + std::to_string(n) + "}}");
    };
    local.notify(local.thisInstanceInfo.instId, "note", 100);  // the program's own
    router.receiveFromPeer(channelId, note(1).data());
    router.receiveFromPeer(channelId, note(2).data());
    std::thread([&] { router.detachPeer(channelId); }).join();
    router.processPendingMessages(false);
    EXPECT_EQ(seen, (std::vector<std::string>{"100", "1", "2"}));
}

// A local "load" that asks the peer a question and then calls its own
// "piece" twice, letting the thread serve others meanwhile, as a raw image's
// load does; "note" records n.
class HoldFixture : public PeerFixture {
protected:
    HoldFixture() {
        local.offer("note", [this](OpalReceivedRequest& request) {
            served.push_back(std::to_string(TestInstance::argN(request)) +
                             (router.peerRegistered(channelId) ? "" : " after removal"));
            if (!request.isNotification()) local.answer(request, 0);
        });
        local.offer("piece", [this](OpalReceivedRequest& request) {
            served.push_back("piece " + std::to_string(TestInstance::argN(request)));
            local.answer(request, 0);
        });
        local.offer("load", [this](OpalReceivedRequest& request) {
            const opal::r0main::OpalServedConnectionHold held(&router);
            if (asking) served.push_back("asked " + std::to_string(local.call(loader, "question")));
            for (uint64_t n = 1; n <= 2; ++n) {
                local.call(target, "piece", n);
                if (n == 1 && betweenPieces) betweenPieces();
            }
            local.answer(request, 0);
        });
        peer->answering = [this](uint64_t requestId) {
            router.receiveFromPeer(channelId, responseWords(requestId, "result:5").data());
        };
    }

    // The loader's load, then its note 1 by request and note 2 by
    // notification.
    void sendLoadAndNotes() {
        const std::string note = ",method:'note',params:{instId:" + std::to_string(target);
        const Words request = messageWords("{jsonrpc:'2.0',id:" + hex(loader << 32 | 2) + note + ",n:1}}");
        const Words notification = messageWords("{jsonrpc:'2.0'" + note + ",n:2}}");
        for (const Words& message : {call(loader, target, "load"), request, notification})
            router.receiveFromPeer(channelId, message.data());
    }

    // Runs what the loader sent; whether it ended without the overdue sweep,
    // which a watch runs when it has not within 3 s of this process's time:
    // a hold that keeps back what the load waits for ends only so.
    bool endsWithoutTheSweep() {
        std::atomic<bool> ended{false};
        bool swept = false;
        std::thread watch([&] {
            if (zrk_test::waitWithin([&ended] { return ended.load(); }, std::chrono::seconds(3))) return;
            swept = true;
            router.answerOverdue(rvx::OpalRouter::Clock::now(), "3 s");
        });
        try {
            router.processPendingMessages(false);
        } catch (const OpalErrorExceptionRequest&) {
            // A notification's load whose question failed.
        }
        ended = true;
        watch.join();
        return !swept;
    }
    bool loadEndsWithoutTheSweep() {
        router.receiveFromPeer(channelId, call(loader, target, "load").data());
        return endsWithoutTheSweep();
    }

    const uint64_t target = local.thisInstanceInfo.instId;
    const uint64_t loader = registerOnPeer("peer.loader");
    bool asking = false;
    std::function<void()> betweenPieces;
    std::vector<std::string> served;
};

// While the load serves others, the loader's later request and notification
// wait for its end and then come at once, in their order; another peer's
// note and the loader's answer to the load's question pass meanwhile.
TEST_F(HoldFixture, ALoadHoldsItsConnectionsLaterMessagesButNotItsAnswersUntilItEnds) {
    const auto other = std::make_shared<FakePeer>();
    const uint64_t otherChannel = router.attachPeer(other);
    const uint64_t newcomer = registerOn(*other, otherChannel, "peer.newcomer");
    asking = true;
    sendLoadAndNotes();
    router.receiveFromPeer(otherChannel, call(newcomer, target, "note", ",n:10").data());
    router.processPendingMessages(false);
    EXPECT_EQ(served, (std::vector<std::string>{"10", "asked 5", "piece 1", "piece 2", "1", "2"}));
    const std::vector<Words> sent = peer->takeSent();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[1], responseWords(loader << 32 | 1, "result:0"));
    EXPECT_EQ(sent[2], responseWords(loader << 32 | 2, "result:0"));
}

// The loader closes during its load: its waiting request is dropped, its
// notification comes before its removal, which comes at once, and the
// load's later work for it is refused; nothing it sent stays held.
TEST_F(HoldFixture, ALoadersCloseDropsItsWaitingRequestsAndRemovesItAfterItsNotifications) {
    betweenPieces = [this] { std::thread([this] { router.detachPeer(channelId); }).join(); };
    sendLoadAndNotes();
    router.processPendingMessages(false);
    EXPECT_EQ(served, (std::vector<std::string>{"piece 1", "2"}));
    EXPECT_FALSE(router.peerRegistered(channelId));
    EXPECT_EQ(peer->held, 0u);
}

// The loader answers the load's question only once a request it sends
// meanwhile is answered: while the program waits for the loader, what the
// loader sends is served, and the load goes on.
TEST_F(HoldFixture, ALoaderAskedByTheLoadIsServedWhileItOwesTheAnswer) {
    asking = true;
    const uint64_t own = loader << 32 | 7;
    uint64_t question = 0;
    peer->answering = [&](uint64_t requestId) {
        question = requestId;
        router.receiveFromPeer(channelId, call(loader, target, "note", ",n:4", 7).data());
    };
    peer->answered = [&](uint64_t requestId) {
        if (requestId == own) router.receiveFromPeer(channelId, responseWords(question, "result:5").data());
    };
    EXPECT_TRUE(loadEndsWithoutTheSweep());
    EXPECT_EQ(served, (std::vector<std::string>{"4", "asked 5", "piece 1", "piece 2"}));
}

// The loader closes during its load, which then asks it something: its
// removal answers at once, not the overdue sweep.
TEST_F(HoldFixture, AQuestionToALoaderThatClosedIsAnsweredByItsRemoval) {
    peer->answering = nullptr;
    int64_t code = 0;
    betweenPieces = [&] {
        std::thread([this] { router.detachPeer(channelId); }).join();
        try {
            local.call(loader, "question");
        } catch (const OpalErrorExceptionRequest& failure) {
            code = failure.getErrorCode();
        }
    };
    EXPECT_TRUE(loadEndsWithoutTheSweep());
    EXPECT_EQ(code, E_not_connected);
}

// A request held for an instance that leaves during the load is refused as
// to an unknown instance once the load ends, and nothing stays held.
TEST_F(HoldFixture, ARequestHeldForAnInstanceThatLeavesIsRefused) {
    auto other = std::make_unique<TestInstance>(router, "component.other");
    other->offer("note", [this](OpalReceivedRequest&) { served.push_back("other's note"); });
    const uint64_t otherId = other->thisInstanceInfo.instId;
    betweenPieces = [&other] { other.reset(); };
    router.receiveFromPeer(channelId, call(loader, target, "load").data());
    router.receiveFromPeer(channelId, call(loader, otherId, "note", ",n:1", 2).data());
    router.processPendingMessages(false);
    EXPECT_EQ(served, (std::vector<std::string>{"piece 1", "piece 2"}));
    const std::vector<Words> sent = peer->takeSent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0][1], loader << 32 | 2);
    EXPECT_EQ(static_cast<int64_t>(sent[0][3]), static_cast<int64_t>(E_unknown_instance_id));
    EXPECT_EQ(peer->held, 0u);
}

// A load sent by notification just before its connection closed takes no
// hold: its question to the gone loader is answered by the removal at once.
TEST_F(HoldFixture, ALoadDeliveredAfterItsConnectionClosedTakesNoHold) {
    asking = true;
    peer->answering = nullptr;
    router.receiveFromPeer(
        channelId,
        messageWords("{jsonrpc:'2.0',method:'load',params:{instId:" + std::to_string(target) + "}}").data());
    std::thread([this] { router.detachPeer(channelId); }).join();
    EXPECT_TRUE(endsWithoutTheSweep());
    EXPECT_FALSE(router.peerRegistered(channelId));
}

// Questions to the loader answered or given up on before its load leave no
// trace: its later messages still wait for the load.
TEST_F(HoldFixture, QuestionsAnsweredOrGivenUpOnLeaveTheHoldWhole) {
    EXPECT_EQ(local.call(loader, "question"), 5u);
    peer->answering = [this](uint64_t) { router.answerOverdue(rvx::OpalRouter::Clock::now(), "0 s"); };
    EXPECT_THROW(local.call(loader, "question"), OpalErrorExceptionRequest);
    peer->answering = [this](uint64_t requestId) {
        router.receiveFromPeer(channelId, responseWords(requestId, "result:5").data());
    };
    betweenPieces = [this] {
        router.receiveFromPeer(channelId, call(loader, target, "note", ",n:1", 2).data());
    };
    router.receiveFromPeer(channelId, call(loader, target, "load").data());
    router.processPendingMessages(false);
    EXPECT_EQ(served, (std::vector<std::string>{"piece 1", "piece 2", "1"}));
}

// An image load on the thread, one at a time: "image" with n takes the
// load's turn and writes two pieces, serving others between them; the first
// loader's and a second peer's loader, and a third peer for other traffic.
class ImageLoadFixture : public HoldFixture {
protected:
    ImageLoadFixture() {
        local.offer("image", [this](OpalReceivedRequest& request) {
            const opal::r0main::OpalImageLoadTurn turn(&router, request.getMessage());
            if (turn.deferred()) return;
            const std::string image = "image " + std::to_string(TestInstance::argN(request));
            served.push_back(image);
            for (uint64_t n = 1; n <= 2; ++n) {
                local.call(target, "piece", n);
                if (n == 1 && betweenPieces) betweenPieces();
            }
            served.push_back(image + " done");
            if (!request.isNotification()) local.answer(request, 0);
        });
    }
    // The loads in the order they started.
    std::vector<std::string> starts() const {
        std::vector<std::string> started;
        for (const std::string& step : served)
            if (step.rfind("image", 0) == 0 && step.find("done") == std::string::npos)
                started.push_back(step);
        return started;
    }
    static Words image(uint64_t caller, uint64_t target, int n, uint64_t number = 1) {
        return call(caller, target, "image", ",n:" + std::to_string(n), number);
    }
    // Whether the peer was sent exactly the answers with these request ids,
    // each once.
    static void expectAnswered(FakePeer& on, const std::vector<uint64_t>& requestIds) {
        std::vector<uint64_t> answered;
        for (const Words& sent : on.takeSent())
            if (opal::r0main::wordjson::topByte(sent[0]) == 0xE2) answered.push_back(sent[1]);
        EXPECT_EQ(answered, requestIds);
    }

    const std::shared_ptr<FakePeer> second = std::make_shared<FakePeer>();
    const uint64_t secondChannel = router.attachPeer(second);
    const uint64_t secondLoader = registerOn(*second, secondChannel, "peer.second");
    const std::shared_ptr<FakePeer> third = std::make_shared<FakePeer>();
    const uint64_t thirdChannel = router.attachPeer(third);
    const uint64_t newcomer = registerOn(*third, thirdChannel, "peer.newcomer");
};

// A second connection's load waits for the running one, its later note
// behind it; a third's note passes meanwhile; once the first is answered
// the second runs whole, and each load is answered once.
TEST_F(ImageLoadFixture, ASecondLoadWaitsForTheRunningOneWithItsConnectionsLaterMessagesBehindIt) {
    peer->takeSent();
    second->takeSent();
    third->takeSent();
    router.receiveFromPeer(channelId, image(loader, target, 1).data());
    router.receiveFromPeer(secondChannel, image(secondLoader, target, 2).data());
    router.receiveFromPeer(secondChannel, call(secondLoader, target, "note", ",n:20", 2).data());
    router.receiveFromPeer(thirdChannel, call(newcomer, target, "note", ",n:10").data());
    router.processPendingMessages(false);
    EXPECT_EQ(served, (std::vector<std::string>{"image 1", "10", "piece 1", "piece 2", "image 1 done",
                                                "image 2", "piece 1", "piece 2", "image 2 done", "20"}));
    expectAnswered(*peer, {loader << 32 | 1});
    expectAnswered(*second, {secondLoader << 32 | 1, secondLoader << 32 | 2});
    expectAnswered(*third, {newcomer << 32 | 1});
    EXPECT_EQ(second->held, 0u);
}

// The waiting loader closes while the first load runs: its load is dropped
// unanswered with its other requests, its notification still comes before
// its removal, and the next connection's load finds the thread free.
TEST_F(ImageLoadFixture, AWaitingLoadersCloseDropsItsLoad) {
    second->takeSent();
    betweenPieces = [this] { std::thread([this] { router.detachPeer(secondChannel); }).join(); };
    router.receiveFromPeer(channelId, image(loader, target, 1).data());
    router.receiveFromPeer(secondChannel, image(secondLoader, target, 2).data());
    const std::string note =
        "{jsonrpc:'2.0',method:'note',params:{instId:" + std::to_string(target) + ",n:20}}";
    router.receiveFromPeer(secondChannel, messageWords(note).data());
    router.processPendingMessages(false);
    betweenPieces = nullptr;
    router.receiveFromPeer(thirdChannel, image(newcomer, target, 3).data());
    router.processPendingMessages(false);
    EXPECT_EQ(served, (std::vector<std::string>{"image 1", "piece 1", "20", "piece 2", "image 1 done",
                                                "image 3", "piece 1", "piece 2", "image 3 done"}));
    expectAnswered(*second, {});
    EXPECT_EQ(second->held, 0u);
}

// A load made within the process while one runs cannot wait for it (the
// running load may wait for it): it runs within, and both are answered.
TEST_F(ImageLoadFixture, ALoadMadeWithinTheProcessRunsWithinTheRunningOne) {
    peer->takeSent();
    betweenPieces = [this] {
        betweenPieces = nullptr;
        local.call(target, "image", 2);
    };
    router.receiveFromPeer(channelId, image(loader, target, 1).data());
    router.processPendingMessages(false);
    EXPECT_EQ(served, (std::vector<std::string>{"image 1", "piece 1", "image 2", "piece 1", "piece 2",
                                                "image 2 done", "piece 2", "image 1 done"}));
    expectAnswered(*peer, {loader << 32 | 1});
}

// A load that waited goes before the running loader's next ones: the loads
// that waited rejoin the turns ahead of what the loader sent after its load.
TEST_F(ImageLoadFixture, AWaitingLoadRunsBeforeTheRunningLoadersNextLoad) {
    router.receiveFromPeer(channelId, image(loader, target, 1).data());
    router.receiveFromPeer(channelId, image(loader, target, 3, 2).data());
    router.receiveFromPeer(channelId, image(loader, target, 5, 3).data());
    router.receiveFromPeer(secondChannel, image(secondLoader, target, 2).data());
    router.processPendingMessages(false);
    EXPECT_EQ(starts(), (std::vector<std::string>{"image 1", "image 2", "image 3", "image 5"}));
}

// A waiting loader asked a question by the program sends a second load
// before its answer: the second passes the hold, waits too, and stays
// behind its first.
TEST_F(ImageLoadFixture, AWaitingLoadersNextLoadStaysBehindItsFirst) {
    betweenPieces = [this] {
        betweenPieces = nullptr;
        local.call(secondLoader, "question");
    };
    second->answering = [this](uint64_t requestId) {
        second->answering = nullptr;
        router.receiveFromPeer(secondChannel, image(secondLoader, target, 4, 3).data());
        router.receiveFromPeer(secondChannel, responseWords(requestId, "result:5").data());
    };
    router.receiveFromPeer(channelId, image(loader, target, 1).data());
    router.receiveFromPeer(secondChannel, image(secondLoader, target, 2).data());
    router.processPendingMessages(false);
    EXPECT_EQ(starts(), (std::vector<std::string>{"image 1", "image 2", "image 4"}));
}

// Another connection's load sent as a notification waits for the running one.
TEST_F(ImageLoadFixture, ANotifiedLoadWaitsForTheRunningOne) {
    router.receiveFromPeer(channelId, image(loader, target, 1).data());
    const std::string load =
        "{jsonrpc:'2.0',method:'image',params:{instId:" + std::to_string(target) + ",n:2}}";
    router.receiveFromPeer(secondChannel, messageWords(load).data());
    router.processPendingMessages(false);
    EXPECT_EQ(served, (std::vector<std::string>{"image 1", "piece 1", "piece 2", "image 1 done", "image 2",
                                                "piece 1", "piece 2", "image 2 done"}));
}

}  // namespace
