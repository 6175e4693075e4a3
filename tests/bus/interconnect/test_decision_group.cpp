// The remap decision group: cached routes revoked on a bus-map change or a
// reset, stale decisions never cached, pending decisions on channels with
// calls in flight, and observers that re-enter the group or destroy it.
#include <gtest/gtest.h>

#include <functional>

#include "bus/interconnect/remap_decision_group.h"
#include "tests/bus/channel/channel_fixture.h"

namespace qfx::testing {
namespace {

// The tests cache channels as decisions in a remap decision group and then withdraw them by a
// bus-map change, a reset or the group's destruction. A snapshot is taken before a decision and
// handed back when it is recorded, which lets the group spot a decision that went stale in
// between. Each snapshot has to be returned, with a null channel if there is nothing to cache, or
// the group does not become idle. A channel withdrawn during a call stays pending until it
// empties. Counting the idle callbacks shows that the group reports idleness once, and not too
// early.
class CountingGroup : public RemapDecisionGroup {
public:
    void onIdle() override { ++idleCalls; }
    int idleCalls = 0;
};

// A read channel owned by the test, with an observer standing for the
// master that cached it.
struct Route {
    FakeHandler<AccessRead> handler;
    ReadChannel* channel = ReadChannel::create(&handler, kAttributes);
    FakeObserver<AccessRead> master;

    Route() { channel->addObserver(&master); }
    // A test that has to release the channel early sets the pointer to null, so that the reference
    // is not given back twice.
    ~Route() {
        if (channel != nullptr) channel->release();
    }
    uint16_t interconnectResets() const { return channel->resetCounters[ReadChannel::INTERCONNECT_RESETS]; }
    // Both halves matter: a revoked route has an empty range and no handler left on its chain.
    bool revoked() const { return channel->upstream.empty() && channel->handlerCount() == 0; }
    // Runs `during` while a forwarded call is in flight on the channel.
    Tx_Result forwardWhile(std::function<void()> during) {
        // The callback runs inside the handler's answer to the request, so the channel still has a
        // call in flight while the group is changed. It stays installed afterwards, and a further
        // request would run it again.
        handler.onRequest = [during](DownstreamRequest<AccessRead>*) {
            during();
            return Tx_Result(Tx_Result::OK);
        };
        RequestRecord record;
        return forwardAt(channel, 0, record);
    }
};

void record(RemapDecisionGroup& group, ReadChannel* channel) {
    // The snapshot is taken and returned in one step, so nothing can change in between and the
    // decision is current when recorded.
    group.recordDecision(channel, group.takeSnapshot());
}

TEST(RemapDecisionGroup, ACachedRouteIsRevokedOnceByABusMapChange) {
    CountingGroup group;
    Route route;
    record(group, route.channel);
    EXPECT_FALSE(group.isIdle());
    EXPECT_TRUE(route.master.events.empty());

    const uint64_t before = group.takeSnapshot().mapGeneration;
    // This returns the snapshot taken just above to read the generation. Left open, it would keep
    // the group from being idle after the revocation.
    group.recordDecision(static_cast<ReadChannel*>(nullptr), {});
    group.busMapChanged();
    EXPECT_EQ(route.master.events, std::vector<std::string>{"invalidated"});
    EXPECT_TRUE(route.revoked());
    EXPECT_TRUE(group.isIdle());
    EXPECT_EQ(group.takeSnapshot().mapGeneration, before + 1);

    group.busMapChanged();  // nothing left to revoke
    EXPECT_EQ(route.master.events.size(), 1u);
}

TEST(RemapDecisionGroup, ADecisionThatCannotBeCachedRevokesTheChannelAtOnce) {
    struct Case {
        const char* what;
        std::function<void(RemapDecisionGroup&)> between;  // after the snapshot
        bool emptyChannel;
        uint16_t interconnectResets;
    };
    const Case cases[] = {
        {"bus map changed", [](RemapDecisionGroup& g) { g.busMapChanged(); }, false, 0},
        {"group reset", [](RemapDecisionGroup& g) { g.reset(); }, false, 1},
        {"empty channel", [](RemapDecisionGroup&) {}, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CountingGroup group;
        Route route;
        if (c.emptyChannel) route.channel->upstream = {};
        // The order is the point of the cases: the snapshot comes first, then the change, then the
        // decision, which is stale by the time it is recorded.
        const RemapDecisionGroup::Snapshot snapshot = group.takeSnapshot();
        c.between(group);
        group.recordDecision(route.channel, snapshot);
        EXPECT_EQ(route.master.events, std::vector<std::string>{"invalidated"});
        EXPECT_TRUE(route.revoked());
        // The reset ran before the channel was known to the group, yet it is counted in the
        // channel, because recording compares the snapshot with the group's present state.
        EXPECT_EQ(route.interconnectResets(), c.interconnectResets);
        EXPECT_TRUE(group.isIdle());
        EXPECT_EQ(group.idleCalls, 1);
    }
}

TEST(RemapDecisionGroup, ANullChannelOnlyClosesTheSnapshot) {
    CountingGroup group;
    const RemapDecisionGroup::Snapshot first = group.takeSnapshot();
    const RemapDecisionGroup::Snapshot second = group.takeSnapshot();
    // A null pointer of either channel type returns a snapshot. The group stays busy here because
    // the second snapshot is still open.
    group.recordDecision(static_cast<WriteChannel*>(nullptr), first);
    EXPECT_EQ(group.idleCalls, 0);  // one snapshot still out
    EXPECT_FALSE(group.isIdle());
    group.recordDecision(static_cast<ReadChannel*>(nullptr), second);
    EXPECT_EQ(group.idleCalls, 1);
    EXPECT_TRUE(group.isIdle());
}

TEST(RemapDecisionGroup, ResetCountsIntoEveryRecordedChannelAndWraps) {
    CountingGroup group;
    Route read;
    FakeHandler<AccessWrite> writeHandler;
    WriteChannel* write = WriteChannel::create(&writeHandler, kAttributes);
    // The counter is sixteen bits wide, so one more reset takes 0xFFFF to 0.
    read.channel->resetCounters[ReadChannel::INTERCONNECT_RESETS] = 0xFFFF;
    record(group, read.channel);
    group.recordDecision(write, group.takeSnapshot());

    const RemapDecisionGroup::Snapshot before = group.takeSnapshot();
    group.recordDecision(static_cast<ReadChannel*>(nullptr), before);
    group.reset();
    EXPECT_EQ(read.interconnectResets(), 0);
    EXPECT_EQ(write->resetCounters[WriteChannel::INTERCONNECT_RESETS], 1);
    EXPECT_TRUE(read.revoked());
    EXPECT_TRUE(write->upstream.empty());
    EXPECT_TRUE(group.isIdle());
    const RemapDecisionGroup::Snapshot after = group.takeSnapshot();
    // A reset advances the map generation along with its own, so a decision begun before it is
    // also out of date as regards the map.
    EXPECT_EQ(after.resetGeneration, before.resetGeneration + 1);
    EXPECT_EQ(after.mapGeneration, before.mapGeneration + 1);
    write->release();
}

TEST(RemapDecisionGroup, ARouteRevokedWithACallInFlightStaysPendingUntilTheChannelEmpties) {
    CountingGroup group;
    Route route;
    record(group, route.channel);
    bool inFlight = false;
    const Tx_Result result = route.forwardWhile([&] {
        group.busMapChanged();
        inFlight = group.hasChannelsInFlight();
        // The map change has already withdrawn the decision, but as a pending one it still links
        // the group to the channel. That is how this reset reaches the counter and turns the
        // handler's OK into a reported reset.
        group.reset();  // still reaches the pending channel
    });
    EXPECT_TRUE(inFlight);
    EXPECT_EQ(result, Tx_Result::RESET_OCCURRED);
    EXPECT_EQ(route.interconnectResets(), 1);
    EXPECT_FALSE(group.hasChannelsInFlight());
    // The call has returned, so nothing is in flight, but the channel has not emptied yet. The
    // decision therefore stays pending and the group busy until the release below.
    EXPECT_FALSE(group.isIdle());
    EXPECT_EQ(group.idleCalls, 0);

    route.channel->release();  // destroyed and empty
    route.channel = nullptr;
    EXPECT_TRUE(group.isIdle());
    EXPECT_EQ(group.idleCalls, 1);
}

TEST(RemapDecisionGroup, AStaleDecisionOnAChannelInFlightWaitsForItToEmpty) {
    CountingGroup group;
    Route route;
    route.forwardWhile([&] {
        const RemapDecisionGroup::Snapshot snapshot = group.takeSnapshot();
        group.busMapChanged();
        group.recordDecision(route.channel, snapshot);
        EXPECT_FALSE(group.isIdle());
    });
    EXPECT_EQ(route.master.events, std::vector<std::string>{"invalidated"});
    EXPECT_EQ(group.idleCalls, 0);
    // Invalidating the channel empties it, which retires the pending decision and lets the group
    // report idle.
    route.channel->invalidate();
    EXPECT_TRUE(group.isIdle());
    EXPECT_EQ(group.idleCalls, 1);
}

TEST(RemapDecisionGroup, TwoDecisionsOnOneChannelBothGoWhenOneIsWithdrawn) {
    for (bool inFlight : {false, true}) {
        SCOPED_TRACE(inFlight ? "call in flight" : "idle channel");
        CountingGroup group;
        Route route;
        record(group, route.channel);
        record(group, route.channel);
        if (inFlight) {
            // Both decisions wait on the same channel, and releasing it must retire the two
            // together. The master hears of one invalidation and the group reports idle once, not
            // once per decision.
            route.forwardWhile([&] { group.busMapChanged(); });
            EXPECT_FALSE(group.isIdle());
            route.channel->release();
            route.channel = nullptr;
        } else {
            group.busMapChanged();
        }
        EXPECT_EQ(route.master.events, std::vector<std::string>{"invalidated"});
        EXPECT_TRUE(group.isIdle());
        EXPECT_EQ(group.idleCalls, 1);
    }
}

TEST(RemapDecisionGroup, ARevocationByAnotherPartyRetiresTheDecision) {
    CountingGroup group;
    Route route;
    record(group, route.channel);
    // The revocation comes from the test, not from the group, which must drop its decision on
    // being told and not hold on to a dead channel.
    route.channel->revoke();
    EXPECT_TRUE(group.isIdle());
    EXPECT_EQ(group.idleCalls, 1);
}

TEST(RemapDecisionGroup, DecisionsRecordedDuringTheWithdrawalAreWithdrawnToo) {
    CountingGroup group;
    Route first, second;
    record(group, first.channel);
    // The second route is recorded with a fresh snapshot while the first is being withdrawn. A
    // single map change has to take both, so the group cannot work from a list fixed at the start.
    first.master.onInvalidated = [&](ReadChannel*) { record(group, second.channel); };
    group.busMapChanged();
    EXPECT_EQ(second.master.events, std::vector<std::string>{"invalidated"});
    EXPECT_TRUE(group.isIdle());
}

TEST(RemapDecisionGroup, DestructionWithdrawsLiveAndDropsPendingDecisionsSilently) {
    auto* group = new CountingGroup;
    Route pending, live;
    record(*group, pending.channel);
    pending.forwardWhile([&] {
        group->busMapChanged();
        // This is recorded after the map change, so it is still live when the group is deleted,
        // while the first decision is pending. Deletion revokes the live route and merely detaches
        // the pending one, whose master was already told.
        record(*group, live.channel);
        delete group;
    });
    EXPECT_EQ(live.master.events, std::vector<std::string>{"invalidated"});
    EXPECT_EQ(pending.master.events, std::vector<std::string>{"invalidated"});
    pending.channel->release();  // no decision is left on its lists
    pending.channel = nullptr;
}

TEST(RemapDecisionGroup, AnObserverMayDestroyTheGroupWhileItRevokes) {
    auto* group = new CountingGroup;
    Route first, second;
    record(*group, first.channel);
    record(*group, second.channel);
    // The group is deleted from inside its own withdrawal. The second route must still be revoked,
    // and the call in progress must not touch the group's members once it regains control.
    first.master.onInvalidated = [&](ReadChannel*) { delete group; };
    group->busMapChanged();
    EXPECT_EQ(first.master.events, std::vector<std::string>{"invalidated"});
    EXPECT_EQ(second.master.events, std::vector<std::string>{"invalidated"});
}

}  // namespace
}  // namespace qfx::testing
