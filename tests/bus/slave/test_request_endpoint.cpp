/*
 * Checks how a request end point attaches itself to channels, serves their first request, and lets
 * go of them again. Terminating a channel puts the end point last in the handler chain, lists the
 * channel and sends the request through that chain. From then on the end point can revoke direct
 * access on its listed channels, translating its own addresses back to those the bus master knows.
 * The list must stay correct when a channel is released, even from inside a callback during a walk
 * over the list or during the end point's destruction.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "bus/slave/request_endpoint.h"
#include "tests/bus/channel/channel_fixture.h"

namespace qfx::testing {
namespace {

// An end point that records the requests it serves.
template <typename Access>
class RecordingEndpoint : public DownstreamRequestEndpoint<Access> {
public:
    // Notes the operation as it stands during the call, which can differ from the record
    // afterwards. The returned WONTPREFETCH differs from the OK expected of the fake handler, so
    // the result tells which of them served the request.
    Tx_Result handleRequest(DownstreamRequest<Access>* request) override {
        operations.push_back(request->request->operation);
        return Tx_Result(Tx_Result::WONTPREFETCH);
    }
    std::vector<uint32_t> operations;
};

using ReadEndpoint = RecordingEndpoint<AccessRead>;
using ReadHandler = FakeHandler<AccessRead>;

// Address 0x10 lies inside the range that pageChannel maps. The request is a local, while the
// record belongs to the caller, who can look at it after the call.
template <typename Access>
Tx_Result terminateAt(DownstreamRequestEndpoint<Access>& endpoint, Channel<Access>* channel,
                      RequestRecord& record) {
    DownstreamRequest<Access> request{0x10, &record, channel, 0};
    return endpoint.terminateChannel(&request);
}

// A channel whose upstream range [0x8000, 0x8fff] reaches the end point as
// [0, 0xfff].
ReadChannel* pageChannel(ReadHandler& master) {
    // The mapping shifts addresses by 0x8000, so end point address 0x100 is 0x8100 to the bus
    // master. The caller has to release the channel.
    ReadChannel* channel = ReadChannel::create(&master, kAttributes);
    channel->remap(0x8000, 0x8FFF, 0);
    return channel;
}

TEST(RequestEndpoint, TerminateMakesTheEndPointTheLastHandlerByTheChainState) {
    // An earlier handler that stays in the chain serves the request itself.
    struct Case {
        const char* what;
        int state;                  // of the chain before terminating
        std::size_t handlers;       // in the chain afterwards
        bool earlierToldAndCalled;  // the handler before the end point
    };
    const Case cases[] = {
        {"open: the master leaves the chain", ReadChannel::CHAIN_OPEN, 1, false},
        {"empty with an end-point observer: appended", ReadChannel::CHAIN_EMPTY, 2, true},
        {"terminated elsewhere: the old end point is replaced", ReadChannel::CHAIN_TERMINATED, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReadHandler master;
        ReadHandler earlier;
        ReadChannel* channel = ReadChannel::create(&master, kAttributes);
        // An end-point observer sits in the chain without terminating it, so the state is still
        // empty, as the assertion below confirms. That is why the end point is appended behind it
        // and not put in its place.
        if (c.state == ReadChannel::CHAIN_EMPTY) channel->addEndPointObserver(&earlier);
        if (c.state == ReadChannel::CHAIN_TERMINATED) channel->terminate(&earlier);
        ASSERT_EQ(channel->chainState(), c.state);
        ReadEndpoint endpoint;
        RequestRecord record;
        const Tx_Result result = terminateAt(endpoint, channel, record);

        EXPECT_EQ(channel->chainState(), ReadChannel::CHAIN_TERMINATED);
        ASSERT_EQ(channel->handlerCount(), c.handlers);
        EXPECT_EQ(channel->handlerAt(c.handlers - 1), &endpoint);
        // An observer that stays ahead of the end point answers first, so its OK comes back and
        // the end point records nothing. In the other two cases the end point is alone in the
        // chain and serves the request itself.
        EXPECT_EQ(result, c.earlierToldAndCalled ? Tx_Result::OK : Tx_Result::WONTPREFETCH);
        EXPECT_EQ(endpoint.operations.size(), c.earlierToldAndCalled ? 0u : 1u);
        EXPECT_EQ(earlier.calls, c.earlierToldAndCalled ? 1 : 0);
        // The observer that stays is told of a detachment once, whereas an end point that is
        // replaced hears nothing.
        EXPECT_EQ(earlier.detached.size(), c.earlierToldAndCalled ? 1u : 0u);
        EXPECT_EQ(master.calls, 0);
        EXPECT_TRUE(master.detached.empty());
        ASSERT_EQ(endpoint.channelCount(), 1u);
        EXPECT_EQ(endpoint.channelAt(0), channel);

        // The end point observes the channel: its release detaches it.
        EXPECT_TRUE(channel->release());
        EXPECT_EQ(endpoint.channelCount(), 0u);
    }
}

TEST(RequestEndpoint, TerminateAppliesTheOperationTableAroundTheCall) {
    static const uint8_t table[] = {0x45};  // 0 becomes 5 with permission 1
    ReadHandler master;
    ReadChannel* channel = ReadChannel::create(&master, kAttributes);
    channel->setOperationTable(table, 1);
    ReadEndpoint endpoint;
    RequestRecord record;
    record.operation = 0;
    record.requestFlags = 0xFF;
    terminateAt(endpoint, channel, record);
    EXPECT_EQ(endpoint.operations, std::vector<uint32_t>{5});
    // The translated operation lasts for the call alone: the end point saw 5 and the caller finds
    // 0 again. The request flags are not restored in the same way; 0xFF comes back as 0xF7, with
    // bit 3 cleared.
    EXPECT_EQ(record.operation, 0u);
    EXPECT_EQ(record.requestFlags, 0xF7);
    channel->release();
}

TEST(RequestEndpoint, OneOffChannelIsServedThenLeftWithoutChainButStaysListed) {
    ReadHandler master;
    ReadChannel* channel = ReadChannel::create(&master, kAttributes);
    // An empty upstream range makes this a one-off channel. Its chain is taken down after the
    // request, but the end point keeps it listed until release, so code that walks the list can
    // meet a channel without handlers.
    channel->upstream = {};
    ReadEndpoint endpoint;
    RequestRecord record;
    EXPECT_EQ(terminateAt(endpoint, channel, record), Tx_Result::WONTPREFETCH);
    EXPECT_EQ(endpoint.operations.size(), 1u);
    EXPECT_EQ(channel->chainState(), ReadChannel::CHAIN_EMPTY);
    EXPECT_EQ(channel->handlerCount(), 0u);
    EXPECT_EQ(endpoint.channelCount(), 1u);
    channel->release();
    EXPECT_EQ(endpoint.channelCount(), 0u);
}

TEST(RequestEndpoint, FifthChannelGoesBeyondTheInlineSlotsAndFillsADetachedSlot) {
    ReadHandler master;
    ReadEndpoint endpoint;
    std::vector<ReadChannel*> channels;
    for (int i = 0; i < 5; ++i) {
        channels.push_back(ReadChannel::create(&master, kAttributes));
        RequestRecord record;
        terminateAt(endpoint, channels.back(), record);
    }
    ASSERT_EQ(endpoint.channelCount(), 5u);
    EXPECT_EQ(endpoint.channelAt(4), channels[4]);

    // Reaches the fifth channel too, which shows that the walk does not stop at the inline slots.
    endpoint.bumpSlaveResetCounters();
    for (ReadChannel* channel : channels) EXPECT_EQ(channel->resetCounters[ReadChannel::SLAVE_RESETS], 1);

    endpoint.detachChannel(channels[1]);
    ASSERT_EQ(endpoint.channelCount(), 4u);
    // The last channel moves into the freed slot, so a detachment changes the order and indexes
    // must not be kept across it. Releasing the already detached channel below must do no harm to
    // the list.
    EXPECT_EQ(endpoint.channelAt(1), channels[4]);
    for (ReadChannel* channel : channels) channel->release();
    EXPECT_EQ(endpoint.channelCount(), 0u);
}

TEST(RequestEndpoint, RevokeTellsTheUpstreamEquivalentAndClearsTheFlagOnlyForTheWholeRange) {
    struct Case {
        const char* what;
        uint64_t first, last;
        uint8_t directAccess;
        const char* told;  // "" when the bus master hears nothing
        uint8_t flagAfter;
    };
    // The revoked range is clipped to the channel's range and shifted by 0x8000: 0x800-0x1FFF
    // becomes 0x800-0xFFF and is told as 8800-8fff. The flag survives there because the lower half
    // may still be in use. A range that misses the channel, or has its ends reversed, changes
    // nothing.
    const Case cases[] = {
        {"part of the range", 0x100, 0x1FF, 1, "revoke 8100-81ff", 1},
        {"the whole range", 0, 0xFFF, 1, "revoke 8000-8fff", 0},
        {"beyond the whole range", 0, ~uint64_t{0}, 1, "revoke 8000-8fff", 0},
        {"overlapping the top", 0x800, 0x1FFF, 1, "revoke 8800-8fff", 1},
        {"outside", 0x1000, 0x1FFF, 1, "", 1},
        {"reversed", 0x1FF, 0x100, 1, "", 1},
        {"no direct access", 0, 0xFFF, 0, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReadHandler master;
        ReadChannel* channel = pageChannel(master);
        ReadEndpoint endpoint;
        RequestRecord record;
        terminateAt(endpoint, channel, record);
        FakeBusMasterObserver busMaster;
        channel->addBusMasterObserver(&busMaster);
        // Set by hand in place of a real grant. With 0 there is nothing to revoke, and the bus
        // master must not be bothered.
        channel->directAccess = c.directAccess;

        endpoint.revokeChannels(c.first, c.last);
        EXPECT_EQ(busMaster.events,
                  c.told[0] ? std::vector<std::string>{c.told} : std::vector<std::string>{});
        EXPECT_EQ(channel->directAccess, c.flagAfter);
        // Revoking withdraws direct access but not the connection, so ordinary requests can still
        // follow the chain.
        EXPECT_EQ(channel->chainState(), ReadChannel::CHAIN_TERMINATED);
        channel->release();
    }
}

TEST(RequestEndpoint, ChannelReleasedFromRevokeRangeDoesNotMakeTheWalkSkipOrRepeatAnother) {
    // Tries each position, because removal fills the gap with the last channel. Releasing channel
    // 0 moves channel 2 into slot 0; a walk that simply went on to slot 1 would miss it, and one
    // that started over would tell another master twice.
    for (std::size_t releasing = 0; releasing < 3; ++releasing) {
        SCOPED_TRACE(releasing);
        ReadHandler master;
        ReadEndpoint endpoint;
        ReadChannel* channels[3];
        FakeBusMasterObserver busMasters[3];
        FakeDestroyedObserver<AccessRead> destroyed;
        for (std::size_t i = 0; i < 3; ++i) {
            channels[i] = pageChannel(master);
            RequestRecord record;
            terminateAt(endpoint, channels[i], record);
            channels[i]->directAccess = 1;
            channels[i]->addBusMasterObserver(&busMasters[i]);
        }
        channels[releasing]->addDestroyedAndEmptyObserver(&destroyed);
        // Releases the channel from within the walk over the list that contains it.
        busMasters[releasing].onEvent = [&] { channels[releasing]->release(); };

        endpoint.revokeChannels(0x100, 0x1FF);
        for (const FakeBusMasterObserver& busMaster : busMasters)
            EXPECT_EQ(busMaster.events, std::vector<std::string>{"revoke 8100-81ff"});
        EXPECT_EQ(destroyed.told, 1);
        // Compared as a set, since the removal may have reordered the remaining two. The released
        // channel is dropped from the set so that the loop below does not release it again.
        std::set<ReadChannel*> kept(channels, channels + 3);
        kept.erase(channels[releasing]);
        ASSERT_EQ(endpoint.channelCount(), 2u);
        EXPECT_EQ((std::set<ReadChannel*>{endpoint.channelAt(0), endpoint.channelAt(1)}), kept);
        for (ReadChannel* channel : kept) channel->release();
    }
}

TEST(RequestEndpoint, DestructionRevokesEveryAttachedChannel) {
    // The first channel is kept by its master; the second is listed twice and
    // dropped by its master as soon as it hears of the invalidation.
    using WriteEndpoint = RecordingEndpoint<AccessWrite>;
    FakeHandler<AccessWrite> master;
    FakeObserver<AccessWrite> kept;
    FakeObserver<AccessWrite> dropping;
    WriteChannel* keptChannel = WriteChannel::create(&master, kAttributes);
    WriteChannel* droppedChannel = WriteChannel::create(&master, kAttributes);
    FakeDestroyedObserver<AccessWrite> destroyed;
    droppedChannel->addDestroyedAndEmptyObserver(&destroyed);
    // Held by pointer so that the end point can be destroyed while its channels still exist.
    auto endpoint = std::make_unique<WriteEndpoint>();
    RequestRecord record;
    terminateAt(*endpoint, keptChannel, record);
    terminateAt(*endpoint, droppedChannel, record);
    terminateAt(*endpoint, droppedChannel, record);
    keptChannel->addObserver(&kept);
    droppedChannel->addObserver(&dropping);
    // Releases the channel during the end point's destructor, while a second listing of it is
    // still there. That listing must not lead to another notice or to the use of a channel that is
    // gone.
    dropping.onInvalidated = [](WriteChannel* channel) { channel->release(); };

    endpoint.reset();
    EXPECT_EQ(kept.events, std::vector<std::string>{"invalidated"});
    EXPECT_EQ(dropping.events, std::vector<std::string>{"invalidated"});
    EXPECT_EQ(destroyed.told, 1);
    // The surviving channel is left without handlers or ranges, so nothing in it refers to the
    // destroyed end point. It still belongs to its master, which releases it below; the dropped
    // one has already been released.
    EXPECT_EQ(keptChannel->chainState(), WriteChannel::CHAIN_EMPTY);
    EXPECT_EQ(keptChannel->handlerCount(), 0u);
    EXPECT_TRUE(keptChannel->upstream.empty());
    EXPECT_TRUE(keptChannel->downstream.empty());
    EXPECT_TRUE(keptChannel->release());
}

}  // namespace
}  // namespace qfx::testing
