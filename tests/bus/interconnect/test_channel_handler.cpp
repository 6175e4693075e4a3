// The channel handler of an intermediary route: creating, adopting and
// giving up its downstream channel, narrowing and revoking the master's
// channel, grants, references and the calls that come back into it.
#include <gtest/gtest.h>

#include "tests/bus/interconnect/channel_handler_fixture.h"

namespace qfx::testing {
namespace {

// The tests send reads through a master channel into a route's handler, with a fake mapper,
// intermediary and downstream route around it, and read the fakes' counters and logs to see which
// way an access went. The handler passes an access to the intermediary, which may forward it
// through the context. That forward calls the route's port while the handler has no downstream
// channel, and runs through the adopted channel once there is one. Tests set up the route and the
// callbacks before the access they concern, and look at the handler only after an access has made
// the mapper create it.
constexpr uint64_t kAll = ~uint64_t{0};

// The order of the members matters: the mapper is built from the route and the master from the
// mapper. Destruction runs the other way, so the master goes while everything it was built on
// still exists.
struct ChannelHandlerTest : ::testing::Test {
    FakeRoute route;
    FakeMapper mapper{route};
    FakeIntermediary intermediary;
    MapperMaster master{mapper};
    RequestRecord record;

    ChannelHandlerTest() { mapper.intermediary = &intermediary; }

    // The record starts fresh on each call, so a grant left by an earlier read cannot pass for one
    // from this read. A test that presets request fields has to call the master directly, because
    // this would wipe them.
    Tx_Result read(uint64_t address = 0x1008) {
        record = RequestRecord{};
        return master.read(address, record);
    }
    // This is valid only after an access has made the mapper create a handler. It follows the
    // latest one, so a reference taken earlier may name a different handler once a second decision
    // is made.
    ReadHandler& handler() { return *mapper.lastHandler; }
};

TEST_F(ChannelHandlerTest, TheFirstAccessAdoptsAWholeSpaceChannelThatLaterAccessesReuse) {
    EXPECT_EQ(read(), Tx_Result::OK);
    ASSERT_NE(handler().downstreamChannel(), nullptr);
    EXPECT_EQ(handler().downstreamChannel()->upstream, (AddressRange{0, kAll}));
    EXPECT_EQ(handler().downstreamChannel()->key, mapper.liveAttributes);
    EXPECT_EQ(handler().requestState(), ReadHandler::COMPLETE);
    EXPECT_EQ(handler().references(), 1);  // the upstream channel's
    EXPECT_EQ(master.channel->upstream, (AddressRange{0, kAll}));

    // The address lies on another page than the first access, yet the decision and port counts
    // stay at one while the end point counts two. The second read therefore went through the
    // adopted channel and did not build another.
    EXPECT_EQ(read(0x5000), Tx_Result::OK);
    EXPECT_EQ(mapper.decisions, 1);
    EXPECT_EQ(route.portCalls, 1);
    EXPECT_EQ(route.endPoint.calls, 2);
    EXPECT_EQ(intermediary.reads, 2);
    EXPECT_EQ(route.endPoint.addresses.back(), 0x5000u);
}

TEST_F(ChannelHandlerTest, WithoutAUsableDownstreamChannelTheMasterIsNarrowedToThePage) {
    route.mode = FakeRoute::Mode::Revoke;
    EXPECT_EQ(read(0x7123), Tx_Result::OK);
    EXPECT_EQ(handler().downstreamChannel(), nullptr);
    // With no downstream channel to take a range from, the handler settles for the page around the
    // address: 0x7123 gives 0x7000 to 0x7FFF.
    EXPECT_EQ(handler().range(), (AddressRange{0x7000, 0x7FFF}));
    EXPECT_EQ(master.channel->upstream, (AddressRange{0x7000, 0x7FFF}));

    // The next access on the route creates a channel again.
    route.mode = FakeRoute::Mode::Terminate;
    // 0x7200 is inside the narrowed page, so the master's channel still serves it and no new
    // decision is made. The port count rises to two because the handler had no downstream channel
    // to reuse.
    EXPECT_EQ(read(0x7200), Tx_Result::OK);
    EXPECT_EQ(route.portCalls, 2);
    EXPECT_NE(handler().downstreamChannel(), nullptr);
    EXPECT_EQ(mapper.decisions, 1);
}

TEST_F(ChannelHandlerTest, AdoptingAChannelThatMissesTheDecidedRangeSendsTheMasterBack) {
    route.mode = FakeRoute::Mode::Revoke;
    read(0x7123);  // decided for 0x7000-0x7fff, without a channel
    route.mode = FakeRoute::Mode::Terminate;
    // The new channel covers 0x10000 to 0x1FFFF, which has nothing in common with the page 0x7000
    // to 0x7FFF already decided for the master.
    route.onPort = [](DownstreamRequest<AccessRead>* request) {
        request->channel->remap(0x10000, 0x1FFFF, 0x10000);
    };
    // The access itself still succeeds. The mismatch costs the master its channel, which is why
    // the read after it needs a second decision.
    EXPECT_EQ(read(0x7200), Tx_Result::OK);
    EXPECT_EQ(master.revoked, 1);
    read(0x7200);
    EXPECT_EQ(mapper.decisions, 2);
}

TEST_F(ChannelHandlerTest, TheMasterIsNarrowedToTheUpstreamRangeOfTheAdoptedChannel) {
    route.onPort = [](DownstreamRequest<AccessRead>* request) {
        request->channel->remap(0x10000, 0x1FFFF, 0x10000);
    };
    // Here no range was decided before the channel arrived, so its upstream range becomes the
    // handler's and the master's, instead of sending the master back as a clash with an earlier
    // range does.
    read(0x10040);
    EXPECT_EQ(handler().range(), (AddressRange{0x10000, 0x1FFFF}));
    EXPECT_EQ(master.channel->upstream, (AddressRange{0x10000, 0x1FFFF}));
}

TEST_F(ChannelHandlerTest, AnAccessThroughTheRouteNeitherAsksForNorReturnsAGrant) {
    route.grant = true;
    // These fields ask for a grant in every way the record offers, and the storage pointer starts
    // out set. Finding it null afterwards shows that the handler cleared it, not that it was never
    // filled.
    record.directWanted = 1;
    record.writeToo = 1;
    record.readStorage = route.storage;
    master.read(0x1000, record);
    ASSERT_EQ(route.seen.size(), 1u);
    EXPECT_EQ(route.seen[0].directWanted, 0);
    EXPECT_EQ(route.seen[0].writeToo, 0);
    EXPECT_EQ(route.seen[0].readStorage, nullptr);
    EXPECT_TRUE(route.seen[0].granted.empty());
    EXPECT_EQ(record.readStorage, nullptr);
    EXPECT_EQ(record.readGranted, 0);
    EXPECT_EQ(record.grantFlag, 0);
    EXPECT_TRUE(record.granted.empty());
}

TEST_F(ChannelHandlerTest, PassGrantCarriesTheRequestDownAndTheSettledGrantBack) {
    route.grant = true;
    intermediary.onRead = [](uint64_t address, RequestRecord* request,
                             RemapContextTransactionGenerator* context) {
        // The wish is set inside the callback because the fixture's read starts from an empty
        // record. The final argument of the forward asks for the grant to be passed, which is what
        // lets the wish reach the route and the storage come back.
        request->directWanted = 1;
        return context->forwardTransaction(address, request, true);
    };
    read();
    read();  // the adopted channel, terminated at the end point
    EXPECT_EQ(route.seen.back().directWanted, 1);
    EXPECT_EQ(record.readStorage, route.storage);
    EXPECT_EQ(record.granted, (AddressRange{0, kAll}));
}

TEST_F(ChannelHandlerTest, WithoutAnIntermediaryTheHandlerForwardsItself) {
    mapper.intermediary = nullptr;
    // The route offers a grant, yet the record ends without storage: when the handler forwards on
    // its own account it does not pass grants on.
    route.grant = true;
    EXPECT_EQ(read(), Tx_Result::OK);
    EXPECT_EQ(read(), Tx_Result::OK);
    EXPECT_EQ(route.endPoint.calls, 2);
    EXPECT_EQ(intermediary.reads, 0);
    EXPECT_EQ(record.readStorage, nullptr);
}

TEST_F(ChannelHandlerTest, AcquireUnderKeepRangeClosesTheHandlerForEveryLaterForward) {
    mapper.keepRange = true;
    intermediary.onRead = [](uint64_t address, RequestRecord* request,
                             RemapContextTransactionGenerator* context) {
        // Taking a reference while the mapper keeps the range closes the handler, so the forward
        // on the next line is refused before the route's port is called. Releasing the reference
        // afterwards does not open it again.
        context->acquire();
        Tx_Result result = context->forwardTransaction(address, request, false);
        context->release();
        return result;
    };
    EXPECT_EQ(read(), Tx_Result::ABORT);
    EXPECT_TRUE(handler().closed());
    EXPECT_EQ(route.portCalls, 0);

    record = RequestRecord{};
    record.directWanted = 1;
    uint8_t byte = 0;
    record.data = &byte;
    // Calling the handler directly leaves the intermediary out of the picture. The wish is still
    // set afterwards, so the refusal comes before the request is altered for the way down.
    EXPECT_EQ(handler().forwardTransaction(0x1000, &record, false), Tx_Result::ABORT);
    EXPECT_EQ(record.directWanted, 1);  // untouched

    // An intermediary that answers itself is not affected.
    intermediary.onRead = [](uint64_t, RequestRecord*, RemapContextTransactionGenerator*) {
        return Tx_Result(Tx_Result::OK);
    };
    EXPECT_EQ(master.read(0x1000, record), Tx_Result::OK);
}

TEST_F(ChannelHandlerTest, AcquireWithoutKeepRangeOnlyCounts) {
    read();
    // The count goes from the upstream channel's one reference to two. The release below must
    // balance it, or the handler would outlive its channel.
    handler().acquire();
    EXPECT_FALSE(handler().closed());
    EXPECT_EQ(handler().references(), 2);
    handler().release();
    EXPECT_EQ(read(), Tx_Result::OK);
}

TEST_F(ChannelHandlerTest, TheHandlerPassesItsCopiesToTheIntermediary) {
    mapper.liveAttributes.masterId = 7;
    mapper.keepRange = true;
    read(0x3456);
    const RemapContextTransactionGenerator& context = *intermediary.lastContext;
    // The master id set on the live attributes shows up in the effective attributes only, while
    // the request's own attributes keep the value for no master. The target page is the address
    // with its low twelve bits cleared: 0x3456 gives 0x3000.
    EXPECT_EQ(context.effectiveAttributes.masterId, 7u);
    EXPECT_EQ(context.attributes.masterId, TransactionAttributes::NO_MASTER_ID);
    EXPECT_EQ(context.address, 0x3456u);
    EXPECT_EQ(context.target_page, 0x3000u);
    EXPECT_TRUE(context.keep_range);
}

// What the intermediary does on the first access, and whether the channel
// that access created is adopted.
struct DisturbanceCase {
    // The name becomes part of the generated test's name, so it must be unique and made of
    // letters, digits or underscores, as googletest requires.
    const char* name;
    // This runs inside the route's port call, when the new channel exists but the handler has not
    // yet decided whether to adopt it.
    std::function<void(ReadHandler&)> disturb;
    Tx_Result result;
    bool adopted;
    uint16_t masterResets;  // of the new downstream channel afterwards
};

class ChannelHandlerDisturbance : public ChannelHandlerTest,
                                  public ::testing::WithParamInterface<DisturbanceCase> {};

TEST_P(ChannelHandlerDisturbance, DecidesTheAdoptionOfTheNewChannel) {
    const DisturbanceCase& c = GetParam();
    Channel<AccessRead>* created = nullptr;
    route.onPort = [&](DownstreamRequest<AccessRead>* request) {
        created = request->channel;
        // A channel that is not adopted loses its other owners by the time the read returns.
        // Without this reference the checks on its counters and chain would touch a destroyed
        // object.
        created->addReference();  // to look at it afterwards
        c.disturb(*mapper.lastHandler);
    };
    EXPECT_EQ(read(), c.result);
    EXPECT_EQ(handler().downstreamChannel(), c.adopted ? created : nullptr);
    EXPECT_EQ(created->resetCounters[Channel<AccessRead>::MASTER_RESETS], c.masterResets);
    EXPECT_EQ(created->chainState() == Channel<AccessRead>::CHAIN_EMPTY, !c.adopted);
    created->release();
    // The next access builds (or uses) a channel and keeps it.
    route.onPort = nullptr;
    // The callback has been removed first, because a second port call would otherwise disturb the
    // handler again and take another reference. An adopted channel serves this read with the port
    // count still at one; otherwise the port is called a second time.
    read();
    EXPECT_NE(handler().downstreamChannel(), nullptr);
    EXPECT_EQ(route.portCalls, c.adopted ? 1 : 2);
}

// Neither invalidation touches the address being read, and the empty one covers no address at all,
// yet both prevent the adoption. What decides is that an invalidation happened during the forward,
// not where. The reset also fails the access and is counted in the new channel.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChannelHandlerDisturbance,
    ::testing::Values(DisturbanceCase{"Undisturbed", [](ReadHandler&) {}, Tx_Result::OK, true, 0},
                      DisturbanceCase{"RangeInvalidatedElsewhere",
                                      [](ReadHandler& h) { h.invalidateRange(0x900000, 16); }, Tx_Result::OK,
                                      false, 0},
                      DisturbanceCase{"EmptyRangeInvalidated",
                                      [](ReadHandler& h) { h.invalidateRange(0x1000, 0); }, Tx_Result::OK,
                                      false, 0},
                      DisturbanceCase{"ResetDuringTheForward", [](ReadHandler& h) { h.reset(); },
                                      Tx_Result::RESET_OCCURRED, false, 1}),
    [](const ::testing::TestParamInfo<DisturbanceCase>& info) { return info.param.name; });

TEST_F(ChannelHandlerTest, ARouteThatRevokesItsChannelIsNotAdopted) {
    route.mode = FakeRoute::Mode::Revoke;
    route.grant = true;
    intermediary.onRead = [](uint64_t address, RequestRecord* request,
                             RemapContextTransactionGenerator* context) {
        return context->forwardTransaction(address, request, true);
    };
    // The forward asks for the grant and the route offers one, but the route revokes its channel
    // during the same access. A grant must not outlast the channel it came with, so the record
    // ends empty.
    EXPECT_EQ(read(), Tx_Result::OK);
    EXPECT_EQ(handler().downstreamChannel(), nullptr);
    EXPECT_EQ(record.readStorage, nullptr);  // every grant dropped
    EXPECT_EQ(record.grantFlag, 0);
}

TEST_F(ChannelHandlerTest, InvalidateRangeRevokesOnlyAnOverlappingDownstreamChannel) {
    read();
    ReadHandler& h = handler();
    h.invalidateRange(0, 0);  // counts only
    EXPECT_NE(h.downstreamChannel(), nullptr);
    h.downstreamChannel()->remap(kAll, kAll, kAll);  // maps only the top address
    // The length is 2^64 - 1, so the last address covered is one below the single address the
    // channel maps, and the channel survives.
    h.invalidateRange(0, kAll);                      // 0 to 2^64 - 2
    EXPECT_NE(h.downstreamChannel(), nullptr);
    h.invalidateRange(kAll, 2);  // wraps: nothing
    EXPECT_NE(h.downstreamChannel(), nullptr);
    // One byte at the top address ends exactly there without wrapping, so it overlaps the mapping
    // and the channel goes.
    h.invalidateRange(kAll, 1);
    EXPECT_EQ(h.downstreamChannel(), nullptr);
    // All four calls are counted, including the empty one, the one that wraps and the one that
    // misses.
    EXPECT_EQ(h.invalidationCount(), 4u);
    EXPECT_EQ(route.endPoint.calls, 1);
}

TEST_F(ChannelHandlerTest, ResetCountsIntoBothChannelsAndTheHandler) {
    read();
    ReadHandler& h = handler();
    h.reset();
    EXPECT_EQ(h.resetCount(), 1u);
    // The handler is the slave of the channel above it and the master of the channel below it, so
    // one reset raises a different counter in each.
    EXPECT_EQ(master.channel->resetCounters[Channel<AccessRead>::SLAVE_RESETS], 1);
    EXPECT_EQ(h.downstreamChannel()->resetCounters[Channel<AccessRead>::MASTER_RESETS], 1);
}

TEST_F(ChannelHandlerTest, ResetWithoutChannelsOnlyCounts) {
    route.mode = FakeRoute::Mode::Revoke;
    read();
    ReadHandler& h = handler();
    // The upstream channel holds the handler's other reference and gives it up when revoked below.
    // Without this one the handler would be gone before the checks on it.
    h.acquire();
    master.channel->revoke();  // the master drops its channel too
    EXPECT_EQ(h.upstreamChannel(), nullptr);
    h.reset();
    EXPECT_EQ(h.resetCount(), 1u);
    h.release();
}

TEST_F(ChannelHandlerTest, ResetCounterChangesReachTheSecondObserverFirst) {
    struct SecondList : ChannelHandlerBase::Observer {
        std::vector<std::string>* log = nullptr;
        void handlerResetCountersChanged(bool master, bool interconnect, bool slave) override {
            log->push_back(std::string("second ") + (master ? "1" : "0") + (interconnect ? "1" : "0") +
                           (slave ? "1" : "0"));
        }
    } second;
    // Both observers write to one log, so the order of the two notifications can be checked. The
    // digits stand for master, interconnect and slave, so 001 means that only the slave counter
    // changed.
    second.log = &mapper.resets;
    mapper.secondList = &second;
    read();
    // The route's slave resets during an access: the master and slave
    // counters differ, so the downstream channel tells its bus masters.
    route.endPoint.onRequest = [&](DownstreamRequest<AccessRead>* request) {
        // The counter moves while the access is under way, so the read reports a reset although
        // the end point answers OK.
        ++request->channel->resetCounters[Channel<AccessRead>::SLAVE_RESETS];
        return Tx_Result(Tx_Result::OK);
    };
    EXPECT_EQ(read(), Tx_Result::RESET_OCCURRED);
    EXPECT_EQ(mapper.resets, (std::vector<std::string>{"second 001", "mapper 001"}));
    EXPECT_NE(handler().downstreamChannel(), nullptr);
    master.drop();  // before the second list goes
}

TEST_F(ChannelHandlerTest, RevokeRangePassesTheCoveredPartUpstream) {
    route.onPort = [](DownstreamRequest<AccessRead>* request) {
        request->channel->remap(0, 0xFFFF, 0x40000);
    };
    FakeBusMasterObserver upstreamMaster;
    read(0x1000);
    ReadHandler& h = handler();
    ASSERT_EQ(master.channel->upstream, (AddressRange{0, 0xFFFF}));
    // The master sees 0x8000-0xffff, the handler 0x18000-0x1ffff.
    master.channel->remap(0x8000, 0xFFFF, 0x18000);
    master.channel->addBusMasterObserver(&upstreamMaster);
    h.revokeRange(0x19000, 0x19FFF);  // before direct access: nothing
    master.channel->directAccess = 1;

    h.revokeRange(0x20000, 0x2FFFF);  // outside
    // The handler's 0x19000 to 0x19FFF lies 0x1000 into the master's window at 0x18000, so the
    // master is told 0x9000 to 0x9FFF. Being only part of the window, it leaves direct access in
    // place.
    h.revokeRange(0x19000, 0x19FFF);  // partial
    EXPECT_EQ(master.channel->directAccess, 1);
    // The request is cut down to the window 0x18000 to 0x1FFFF, which the master knows as 0x8000
    // to 0xFFFF. That covers its whole range, so direct access is withdrawn as well.
    h.revokeRange(0, kAll);  // the whole upstream range
    EXPECT_EQ(master.channel->directAccess, 0);
    h.revokeRange(0, kAll);  // direct access already withdrawn
    EXPECT_EQ(upstreamMaster.events, (std::vector<std::string>{"revoke 9000-9fff", "revoke 8000-ffff"}));
    // The observer is local to this test while the channel stays with the fixture's master, so it
    // has to leave the list before it is destroyed.
    master.channel->removeBusMasterObserver(&upstreamMaster);
}

TEST_F(ChannelHandlerTest, ContextFinishedComesOnceAfterCompletionAndTheChannelsEnd) {
    read();
    ReadHandler* h = &handler();
    h->acquire();  // keep it to look at
    // The request is complete by now, but the upstream channel can still bring accesses to the
    // intermediary, so the context is not finished until that channel ends.
    EXPECT_EQ(intermediary.finished, 0);
    master.drop();
    EXPECT_EQ(intermediary.finished, 1);
    EXPECT_EQ(h->upstreamChannel(), nullptr);
    h->completeRequest();  // a second completion calls nothing
    EXPECT_EQ(intermediary.finished, 1);
    h->release();
}

TEST_F(ChannelHandlerTest, ACompletionAfterTheUpstreamChannelWentAwayFinishesTheContext) {
    // A creator whose channel carries no call while the handler works.
    auto* upstream = Channel<AccessRead>::create(nullptr, TransactionAttributes{});
    FakeRemapRequest request(TransactionAttributes{}, 0x1234, 0, true);
    request.intermediary = &intermediary;
    // The handler is built by hand so that the test can end the channel first and complete the
    // request second. The reference still counted after the revocation is the test's own, given
    // back by the release near the end.
    auto* h = new ReadHandler(&mapper, intermediary.handlerList(), &mapper.masterPort, upstream, request);
    upstream->terminate(h);
    upstream->revoke();  // destroyed and empty before the completion
    EXPECT_EQ(h->requestState(), ReadHandler::UPSTREAM_GONE);
    EXPECT_EQ(h->references(), 1);
    EXPECT_EQ(intermediary.finished, 0);
    h->completeRequest();
    EXPECT_EQ(h->requestState(), ReadHandler::COMPLETE);
    EXPECT_EQ(intermediary.finished, 1);
    EXPECT_TRUE(h->range().empty());  // no channel touched
    h->release();
    upstream->release();
}

TEST_F(ChannelHandlerTest, RoutesEndWithNoNotificationReachingADeletedHandler) {
    read();
    Channel<AccessRead>* downstream = handler().downstreamChannel();
    downstream->addReference();  // outlives the handler
    master.drop();               // the handler's last reference goes
    EXPECT_EQ(downstream->upstream, AddressRange{});
    // If the dying handler had stayed on the channel's observer list, this call would run into
    // freed memory.
    downstream->notifyRevokeRange(0, kAll);  // nobody left to tell
    downstream->release();
}

}  // namespace
}  // namespace qfx::testing
