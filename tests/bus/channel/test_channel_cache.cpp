/*
 * Tests the two layers that keep channels for reuse: a map that finds a channel by upstream
 * address, and a cache that holds one such map for each attribute record. On a miss the cache
 * sends the request through a new channel whose chain starts with the master; the master's handler
 * terminates that channel at an end point, and later accesses to the page go straight there. So
 * master.calls counts the misses and endPoint.addresses shows the hits. Further tests make
 * accesses from inside handlers and observers, and fill maps and caches past their bounds.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "bus/channel/channel_address_map.h"
#include "bus/channel/channel_cache.h"
#include "tests/bus/channel/channel_fixture.h"

namespace qfx::testing {
namespace {

using ReadHandler = FakeHandler<AccessRead>;
using ReadCache = ChannelCache<AccessRead>;
using ReadMap = ChannelAddressMap<AccessRead>;

// A channel over upstream [first, last] (also its downstream range).
ReadChannel* channelOver(uint64_t first, uint64_t last, ReadChannel::Handler* handler = nullptr) {
    // The caller gets the owner reference from create. Entering the channel in a map hands that
    // reference over, so tests that do so release nothing themselves.
    ReadChannel* channel = ReadChannel::create(handler, kAttributes);
    channel->remap(first, last, first);
    return channel;
}

// Terminates the request's channel at `endPoint`, as a slave would.
Tx_Result terminateAt(DownstreamRequest<AccessRead>* request, ReadHandler* endPoint) {
    // This changes the chain of the channel that is carrying the request. The current call still
    // ends with the master's result, and the end point gets the next request.
    request->channel->terminate(endPoint);
    return Tx_Result(Tx_Result::OK);
}

TEST(ChannelAddressMap, FindsTheChannelWhoseUpstreamRangeHoldsTheAddress) {
    ReadMap map;
    ASSERT_TRUE(map.enter(channelOver(0x1000, 0x1fff)));
    ASSERT_TRUE(map.enter(channelOver(0x3000, 0x3fff)));
    struct Case {
        uint64_t address;
        // 1 can stand for "none" because the channels here start at multiples of 0x1000. The
        // addresses probe both edges of each range, the gap between the two and the space beyond.
        uint64_t foundFirst;  // 1 for none
    };
    for (const Case c :
         {Case{0x0fff, 1}, {0x1000, 0x1000}, {0x1fff, 0x1000}, {0x2000, 1}, {0x3abc, 0x3000}, {0x4000, 1}}) {
        SCOPED_TRACE(c.address);
        ReadChannel* found = map.find(c.address);
        EXPECT_EQ(found ? found->upstream.first : 1, c.foundFirst);
    }
}

TEST(ChannelAddressMap, InvalidatedChannelLeavesTheMapWhichTellsItsBusMasterObserver) {
    FakeBusMasterObserver busMaster;
    FakeDestroyedObserver<AccessRead> destroyed;
    ReadMap map(&busMaster);
    ReadChannel* channel = channelOver(0x1000, 0x1fff);
    channel->addDestroyedAndEmptyObserver(&destroyed);
    ASSERT_TRUE(map.enter(channel));
    // Reaches busMaster although the test did not add it to the channel.
    channel->notifyRevokeRange(0x1100, 0x11ff);  // the map put its observer on the channel
    channel->invalidate();
    EXPECT_EQ(map.find(0x1000), nullptr);
    // The second event comes from the map itself: on hearing of the invalidation it reports the
    // channel's whole upstream range as revoked.
    EXPECT_EQ(busMaster.events, (std::vector<std::string>{"revoke 1100-11ff", "revoke 1000-1fff"}));
    EXPECT_EQ(destroyed.told, 1);  // the map's reference was the last
}

TEST(ChannelAddressMap, SetBusMasterObserverMovesEveryChannelToTheNewObserver) {
    FakeBusMasterObserver before, after;
    ReadMap map(&before);
    ReadChannel* channel = channelOver(0, 0xfff);
    map.enter(channel);
    map.setBusMasterObserver(&after);
    channel->notifyRevokeRange(0, 1);
    // The old observer has to come off the channel, or both would be told here.
    EXPECT_TRUE(before.events.empty());
    EXPECT_EQ(after.events.size(), 1u);
    // Null takes the observer off the channels and puts none in its place.
    map.setBusMasterObserver(nullptr);
    channel->notifyRevokeRange(0, 1);
    EXPECT_EQ(after.events.size(), 1u);
}

TEST(ChannelAddressMap, DestructionLeavesTheChannelsAndReleasesThem) {
    FakeBusMasterObserver busMaster;
    FakeObserver<AccessRead> other;
    ReadChannel* kept = channelOver(0, 0xfff);
    {
        ReadMap map(&busMaster);
        map.enter(kept);
        map.enter(channelOver(0x1000, 0x1fff));
        // Taken while the map still holds the reference from create, so the count goes from 2 to 1
        // when the map is destroyed. The other channel has no second owner and goes with the map.
        kept->addReference();
        kept->addObserver(&other);
    }
    EXPECT_EQ(kept->owners(), 1u);
    kept->notifyRevokeRange(0, 1);
    // Destroying the map reports no revocation, and its bus-master observer no longer hears what
    // the channel announces.
    EXPECT_TRUE(busMaster.events.empty());
    kept->invalidate();  // the map is no longer an observer
    EXPECT_EQ(other.events, std::vector<std::string>{"invalidated"});
    kept->release();
}

// A map bounded at 2048 routes whose full state drops a run of 32 routes
// that follow one another, wherever it lies.
TEST(ChannelAddressMap, EnteringIntoAFullMapDropsARunOfRoutes) {
    constexpr uint64_t kBoundRoutes = 2048, kRun = 32;
    // Ties the numbers written out in this test to the map's own bound, so that changing the bound
    // fails the build and not the arithmetic below.
    static_assert(ReadMap::kMaxChannels == kBoundRoutes);
    FakeBusMasterObserver busMaster;
    // Declared before the map, and so destroyed after it, as is busMaster: the channels hold
    // pointers to both.
    FakeObserver<AccessRead> holder;  // of every route
    ReadMap map(&busMaster);
    // Page n covers [n * 0x1000, n * 0x1000 + 0xfff], so consecutive pages make routes that touch
    // each other.
    const auto enterPage = [&](uint64_t page) {
        ReadChannel* channel = channelOver(page << 12, (page << 12) | 0xfff);
        ASSERT_TRUE(map.enter(channel));
        channel->addObserver(&holder);
    };
    // The one run of pages below `pages` that the map lacks, as the text
    // of its revocation.
    const auto missingRun = [&](uint64_t pages) {
        std::vector<uint64_t> missing;
        for (uint64_t page = 0; page < pages; ++page)
            if (map.find(page << 12) == nullptr) missing.push_back(page);
        // The pages are collected in rising order without repeats, so 32 of them spanning 31 have
        // no gap. Otherwise the result is "none", which matches no event text and fails the
        // comparison. Pages 64 to 95 would give "revoke 40000-5ffff".
        if (missing.size() != kRun || missing.back() - missing.front() != kRun - 1)
            return std::string("none");
        char text[64];
        std::snprintf(text, sizeof text, "revoke %llx-%llx",
                      static_cast<unsigned long long>(missing.front() << 12),
                      static_cast<unsigned long long>(((missing.back() + 1) << 12) - 1));
        return std::string(text);
    };
    for (uint64_t page = 0; page < kBoundRoutes; ++page) enterPage(page);
    // Filling the map exactly to its bound drops nothing; the next route does.
    EXPECT_TRUE(busMaster.events.empty());

    enterPage(kBoundRoutes);
    // 2048 - 32 + 1 = 2017: the run goes first, then the new route is entered.
    EXPECT_EQ(map.channels().size(), kBoundRoutes - kRun + 1);
    EXPECT_NE(map.find(kBoundRoutes << 12), nullptr);
    // The holder hears of each dropped route separately, 32 times, while the bus master hears of
    // the run once.
    EXPECT_EQ(holder.events, std::vector<std::string>(kRun, "invalidated"));
    // One revocation over the dropped routes, as a bus map change over them.
    EXPECT_EQ(busMaster.events, std::vector<std::string>{missingRun(kBoundRoutes)});

    // Given back the routes it dropped, the map drops another run to take
    // the last of them.
    std::vector<uint64_t> dropped;
    // Collected in full before any page is entered again, since entering changes what the map
    // lacks.
    for (uint64_t page = 0; page < kBoundRoutes; ++page)
        if (map.find(page << 12) == nullptr) dropped.push_back(page);
    // From 2017 routes, the first 31 bring the map back to 2048, and the 32nd finds it full and
    // makes it drop a second run.
    for (const uint64_t page : dropped) enterPage(page);
    ASSERT_EQ(busMaster.events.size(), 2u);
    // One page more than before, because page 2048 is now in the map too and may belong to the
    // run.
    EXPECT_EQ(busMaster.events[1], missingRun(kBoundRoutes + 1));
}

TEST(ChannelCache, FirstAccessMakesAPageChannelThatLaterAccessesReuse) {
    ReadHandler master, endPoint;
    master.onRequest = [&](DownstreamRequest<AccessRead>* request) {
        return terminateAt(request, &endPoint);
    };
    ReadCache cache;
    RequestRecord record;
    // The address is widened to its page of 0x1000 bytes: 0x12345 gives a channel over [0x12000,
    // 0x12fff].
    const ReadCache::AccessResult first = cache.access(&master, 0x12345, &record, kAttributes);
    EXPECT_EQ(first.result, Tx_Result::OK);
    ASSERT_NE(first.channel, nullptr);
    EXPECT_EQ(first.channel->upstream, (AddressRange{0x12000, 0x12fff}));
    // A channel is pending while its first access runs and leaves that list when the access is
    // over.
    EXPECT_EQ(cache.pendingCount(), 0u);

    const ReadCache::AccessResult second = cache.access(&master, 0x12ff0, &record, kAttributes);
    EXPECT_EQ(second.channel, first.channel);
    EXPECT_EQ(master.calls, 1);
    // The end point did not see 0x12345: the master answered that access itself while setting up
    // the channel.
    EXPECT_EQ(endPoint.addresses, std::vector<uint64_t>{0x12ff0});

    // Another attribute record has its own map.
    TransactionAttributes other;
    other.masterId = 3;
    EXPECT_NE(cache.access(&master, 0x12345, &record, other).channel, first.channel);
    EXPECT_EQ(cache.addressMaps().size(), 2u);
}

TEST(ChannelCache, AccessesReachTheEndPointInItsOwnAddresses) {
    ReadHandler master, endPoint;
    master.onRequest = [&](DownstreamRequest<AccessRead>* request) {
        // Moves the page to downstream address 0, so the later access to 0x12010 arrives as
        // 0x12010 - 0x12000 = 0x10. The master has seen 0x12345 untranslated, as its call began
        // before the remap.
        request->channel->remap(0x12000, 0x12fff, 0x0);  // a slave at 0
        return terminateAt(request, &endPoint);
    };
    ReadCache cache(/*pageFlag=*/1);
    RequestRecord record;
    cache.access(&master, 0x12345, &record, kAttributes);
    cache.access(&master, 0x12010, &record, kAttributes);
    EXPECT_EQ(master.addresses, std::vector<uint64_t>{0x12345});
    EXPECT_EQ(endPoint.addresses, std::vector<uint64_t>{0x10});
}

TEST(ChannelCache, ChannelRevokedDuringItsFirstAccessIsDroppedAndTheResultStands) {
    struct Case {
        const char* what;
        bool throughPendingList;  // the bus master's revocation, or the channel's own
    };
    for (const Case c : {Case{"channel revoked", false}, Case{"pending list revoked", true}}) {
        SCOPED_TRACE(c.what);
        ReadCache cache;
        FakeDestroyedObserver<AccessRead> destroyed;
        ReadHandler master([&](DownstreamRequest<AccessRead>* request) {
            // Added inside the handler because the channel does not exist before the access and is
            // gone after it.
            request->channel->addDestroyedAndEmptyObserver(&destroyed);
            if (c.throughPendingList)
                cache.revokePending();
            else
                request->channel->revoke();
            // A result other than OK, to show that the handler's own answer comes through when the
            // channel is dropped.
            return Tx_Result(Tx_Result::WONTPREFETCH);
        });
        RequestRecord record;
        const ReadCache::AccessResult result = cache.access(&master, 0x5000, &record, kAttributes);
        EXPECT_EQ(result.result, Tx_Result::WONTPREFETCH);
        EXPECT_EQ(result.channel, nullptr);
        EXPECT_EQ(destroyed.told, 1);
        // The map for this attribute record was made and stays in the cache, but without the
        // revoked channel.
        EXPECT_EQ(cache.addressMaps().begin()->second->channels().size(), 0u);
    }
}

TEST(ChannelCache, ChannelEnteredByANestedAccessWinsOverTheOuterOne) {
    ReadCache cache;
    ReadHandler endPoint;
    FakeDestroyedObserver<AccessRead> outerGone;
    RequestRecord nestedRecord;
    int depth = 0;
    ReadHandler master([&](DownstreamRequest<AccessRead>* request) {
        // The outer access to 0x5000 makes a nested one to 0x5008 in the same page. The nested one
        // finishes first and enters its channel; the outer one then finds the page taken, drops
        // its own channel and returns the nested one's. The counter keeps the nested call from
        // nesting again.
        if (depth++ == 0) {
            request->channel->addDestroyedAndEmptyObserver(&outerGone);
            // Has to come before terminateAt, while handlerAt(0) is still the master; afterwards
            // it would be the end point. The nested access has its own record because the outer
            // one is still in use.
            cache.access(request->channel->handlerAt(0), 0x5008, &nestedRecord, kAttributes);
        }
        return terminateAt(request, &endPoint);
    });
    RequestRecord record;
    const ReadCache::AccessResult result = cache.access(&master, 0x5000, &record, kAttributes);
    ASSERT_NE(result.channel, nullptr);
    EXPECT_EQ(cache.addressMaps().begin()->second->find(0x5000), result.channel);
    EXPECT_EQ(outerGone.told, 1);
    EXPECT_EQ(cache.pendingCount(), 0u);
}

TEST(ChannelCache, NewChannelWhoseLastAddressIsTakenIsDroppedWithoutLosingTheMapsChannel) {
    ReadCache cache(/*pageFlag=*/1);
    ReadHandler endPoint;
    FakeDestroyedObserver<AccessRead> newcomerGone;
    // The handler reads this by reference, so changing it between the two accesses changes the
    // range the next channel gets.
    uint64_t narrowFirst = 0x1800;
    ReadHandler master([&](DownstreamRequest<AccessRead>* request) {
        request->channel->remap(narrowFirst, 0x1fff, narrowFirst);
        if (narrowFirst == 0x1000) request->channel->addDestroyedAndEmptyObserver(&newcomerGone);
        return terminateAt(request, &endPoint);
    });
    RequestRecord record;
    ReadChannel* resident = cache.access(&master, 0x1800, &record, kAttributes).channel;
    ASSERT_NE(resident, nullptr);

    // Address 0x1000 lies outside the resident's [0x1800, 0x1fff], so the access makes a new
    // channel, whose last address 0x1fff collides with the resident's.
    narrowFirst = 0x1000;  // [0x1000, 0x1fff] ends where the resident ends
    const ReadCache::AccessResult result = cache.access(&master, 0x1000, &record, kAttributes);
    EXPECT_EQ(result.result, Tx_Result::OK);
    // No channel is returned, not even the resident, because the resident does not cover 0x1000.
    EXPECT_EQ(result.channel, nullptr);
    EXPECT_EQ(newcomerGone.told, 1);
    const ReadMap& map = *cache.addressMaps().begin()->second;
    EXPECT_EQ(map.channels().size(), 1u);
    EXPECT_EQ(map.find(0x1800), resident);
    // The failed entry must neither release the resident nor leave an extra reference on it.
    EXPECT_EQ(resident->owners(), 1u);
}

TEST(ChannelCache, BusMasterObserverReachesNewAndExistingChannels) {
    ReadCache cache;
    ReadHandler endPoint;
    ReadHandler master(
        [&](DownstreamRequest<AccessRead>* request) { return terminateAt(request, &endPoint); });
    FakeBusMasterObserver busMaster;
    RequestRecord record;
    ReadChannel* early = cache.access(&master, 0x1000, &record, kAttributes).channel;
    // Set between the two accesses, so the early channel gets the observer from this call and the
    // late one when it is made.
    cache.setBusMasterObserver(&busMaster);
    ReadChannel* late = cache.access(&master, 0x2000, &record, kAttributes).channel;
    early->notifyRevokeRange(0x1000, 0x1000);
    late->notifyRevokeRange(0x2000, 0x2000);
    EXPECT_EQ(busMaster.events, (std::vector<std::string>{"revoke 1000-1000", "revoke 2000-2000"}));
}

TEST(ChannelCache, ChannelRevokedByALaterAccessIsNotReturned) {
    ReadCache cache;
    ReadHandler endPoint;
    bool revoke = false;
    endPoint.onRequest = [&](DownstreamRequest<AccessRead>* request) {
        // Runs within a later access through the cached channel, so the channel is revoked after
        // the cache has found it and before the cache returns.
        if (revoke) request->channel->revoke();
        return Tx_Result(Tx_Result::OK);
    };
    ReadHandler master(
        [&](DownstreamRequest<AccessRead>* request) { return terminateAt(request, &endPoint); });
    RequestRecord record;
    ASSERT_NE(cache.access(&master, 0x1000, &record, kAttributes).channel, nullptr);
    revoke = true;
    const ReadCache::AccessResult result = cache.access(&master, 0x1000, &record, kAttributes);
    // The access itself went through, so its result stands; just the channel is withheld, since it
    // has left the map.
    EXPECT_EQ(result.result, Tx_Result::OK);
    EXPECT_EQ(result.channel, nullptr);
    EXPECT_EQ(cache.addressMaps().begin()->second->find(0x1000), nullptr);
}

// The cache's bound on its address maps.
constexpr std::size_t kBound = ReadCache::kMaxAddressMaps;

// The attribute record of a DMA user number.
TransactionAttributes userRecord(uint32_t user) {
    TransactionAttributes attributes;
    attributes.userValue = user;
    return attributes;
}

TEST(ChannelCache, ANewRecordBeyondTheBoundDropsAMapButNotTheOneUsedLast) {
    FakeObserver<AccessRead> holder;  // keeps every route, as generators do; outlives the cache
    std::vector<uint32_t> dropped;    // the records whose route the holder was told of
    ReadCache cache;
    ReadHandler endPoint;
    ReadHandler master(
        [&](DownstreamRequest<AccessRead>* request) { return terminateAt(request, &endPoint); });
    FakeBusMasterObserver busMaster;
    cache.setBusMasterObserver(&busMaster);
    RequestRecord record;
    // Gives kBound records one route each, which fills the cache without going over.
    for (uint32_t user = 0; user < kBound; ++user) {
        ReadChannel* channel = cache.access(&master, 0x7000, &record, userRecord(user)).channel;
        ASSERT_NE(channel, nullptr);
        channel->addObserver(&holder);
    }
    // Told while its map is dropped, the holder asks for its route again.
    RequestRecord holderRecord;
    holder.onInvalidated = [&](ReadChannel* channel) {
        dropped.push_back(channel->key.userValue);
        // Makes an access from inside the drop that the newcomer's access started. The size check
        // limits this to the first route told, as the access drops a map in turn and would
        // otherwise call back here again. It needs its own record because the newcomer's is in
        // use.
        if (dropped.size() == 1) cache.access(&master, 0x7000, &holderRecord, channel->key);
    };
    ASSERT_NE(cache.access(&master, 0x7000, &record, userRecord(0)).channel, nullptr);  // 0 is used last
    EXPECT_TRUE(busMaster.events.empty());
    // Touching record 0 again was a hit, so the master has still been called once for each record.
    EXPECT_EQ(master.calls, static_cast<int>(kBound));

    const TransactionAttributes newcomer = userRecord(kBound);
    ASSERT_NE(cache.access(&master, 0x7000, &record, newcomer).channel, nullptr);
    // A map went, its holder made it again, and so a second map went; each
    // route went as a bus map change over it takes it.
    ASSERT_EQ(dropped.size(), 2u);
    // Record 0 was used last, so it must not be the one to go, although it is also the oldest.
    EXPECT_NE(dropped[0], 0u);
    EXPECT_NE(dropped[1], dropped[0]);
    EXPECT_EQ(cache.addressMaps().size(), kBound);
    EXPECT_EQ(cache.addressMaps().count(newcomer), 1u);
    // The first record dropped is back because the holder asked for it again; the second went to
    // make room and stays out.
    EXPECT_EQ(cache.addressMaps().count(userRecord(dropped[0])), 1u);
    EXPECT_EQ(cache.addressMaps().count(userRecord(dropped[1])), 0u);
    // One revocation for each dropped map, as each map held the single route over page 7.
    EXPECT_EQ(busMaster.events, (std::vector<std::string>{"revoke 7000-7fff", "revoke 7000-7fff"}));
    EXPECT_EQ(master.calls, static_cast<int>(kBound) + 2);  // the holder's access and the newcomer's

    // The second record dropped finds its route again through the bus.
    const int callsBefore = master.calls;
    EXPECT_EQ(cache.access(&master, 0x7000, &record, userRecord(dropped[1])).result, Tx_Result::OK);
    EXPECT_EQ(master.calls, callsBefore + 1);
    EXPECT_EQ(cache.addressMaps().size(), kBound);
}

// A master that cycles over one more route or record than the cache keeps
// finds most of them cached on later rounds: each round makes a few routes
// or maps again, not one per access. The master's handler counts the
// accesses that went through the bus.
TEST(ChannelCache, CyclesOneBeyondTheBoundsMostlyFindTheirRoutes) {
    struct Case {
        const char* what;
        uint64_t pages;
        uint32_t records;
    };
    // Equals the divisor in the limits below, so the eight later rounds together may miss no more
    // often than one full round has accesses.
    constexpr int kRounds = 8;
    for (const Case c : {Case{"pages", ReadMap::kMaxChannels + 1, 1}, Case{"records", 1, kBound + 1}}) {
        SCOPED_TRACE(c.what);
        ReadCache cache;
        ReadHandler endPoint;
        ReadHandler master(
            [&](DownstreamRequest<AccessRead>* request) { return terminateAt(request, &endPoint); });
        FakeBusMasterObserver busMaster;
        cache.setBusMasterObserver(&busMaster);
        RequestRecord record;
        const auto round = [&] {
            for (uint32_t user = 0; user < c.records; ++user)
                for (uint64_t page = 0; page < c.pages; ++page)
                    ASSERT_EQ(cache.access(&master, page << 12, &record, userRecord(user)).result,
                              Tx_Result::OK);
        };
        // The first round has to miss on each new route, so it is left out of the counts.
        round();
        const int firstRound = master.calls;
        const std::size_t firstDrops = busMaster.events.size();
        for (int n = 0; n < kRounds; ++n) round();
        // For the pages case this is 8 * 2049 * 1 = 16392 accesses, which allows 2049 misses.
        // Dropping the least recently used entry each time would miss on all 16392, since a cycle
        // one longer than the bound asks next for what has just been dropped.
        const uint64_t accesses = kRounds * c.pages * c.records;
        EXPECT_LE(static_cast<uint64_t>(master.calls - firstRound), accesses / 8);
        EXPECT_LE(busMaster.events.size() - firstDrops, accesses / 8);
    }
}

TEST(ChannelCache, NestedAccessesWithNewRecordsLeaveTheMapOfTheAccessInFlight) {
    ReadCache cache;
    ReadHandler endPoint;
    RequestRecord nestedRecord;
    bool nest = true;
    ReadHandler master([&](DownstreamRequest<AccessRead>* request) {
        // Cleared in the same step as it is read, so the nested accesses, which run this same
        // handler, do not nest further.
        if (std::exchange(nest, false)) {
            for (uint32_t user = 1; user <= kBound; ++user)
                cache.access(request->channel->handlerAt(0), 0x9000, &nestedRecord, userRecord(user));
        }
        return terminateAt(request, &endPoint);
    });
    RequestRecord record;
    const ReadCache::AccessResult outer = cache.access(&master, 0x5000, &record, userRecord(0));
    ASSERT_NE(outer.channel, nullptr);
    // The outer access goes on using its map after the handler returns, so that map has to survive
    // the nested accesses although it is the oldest.
    EXPECT_EQ(cache.addressMaps().at(userRecord(0))->find(0x5000), outer.channel);
    // All the nested records' maps are kept too, which leaves the cache one over its bound for the
    // moment.
    EXPECT_EQ(cache.addressMaps().size(), kBound + 1);
    // The next new record outside any access restores the bound.
    cache.access(&master, 0x5000, &record, userRecord(kBound + 1));
    // The new record would have made kBound + 2 maps, so this one access has to drop two, not just
    // one.
    EXPECT_EQ(cache.addressMaps().size(), kBound);
}

}  // namespace
}  // namespace qfx::testing
