// The bus bridge: end points per page, the direct-memory cache and the
// device calls behind it, revocation of routes and cached ranges, and the
// read/write coherence of a page.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "bus/bridge/bus_bridge_factory.h"
#include "bus/topology/bus_map.h"
#include "tests/bus/bridge/bridge_fixture.h"

namespace qfx::testing {
namespace {

using BC = BridgeCounters;

// Settings of 100 and 4096 behave alike because the bridge raises the minimum to 4096, so a grant
// of 0x800 stays uncached under both. A cached range shows itself on the second read: the device
// has then seen one call, not two, and the hit counter stands at 1.
TEST(BusBridge, CachesGrantsOfAtLeastTheMinimumAndServesHitsFromThem) {
    struct Case {
        uint32_t minRange;
        uint64_t grant;
        bool cached;
    };
    const Case cases[] = {{4096, 0x800, false},
                          {4096, 0x1000, true},
                          {100, 0x800, false},
                          {100, 0x1000, true},
                          {4096, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.minRange << " " << c.grant);
        QFXBusBridgeImpl::Settings settings;
        settings.minRangeToCache = c.minRange;
        BridgeRig rig(settings);
        EXPECT_EQ(rig.bridge.minRangeToCache(), 4096u);
        rig.device.grantBytes = c.grant;
        std::memcpy(rig.device.memory.data() + 0x1234, "\x11\x22\x33\x44\x55\x66\x77\x88", 8);
        auto route = rig.route<AccessRead>(0x1000);
        uint8_t data[4] = {};
        ASSERT_EQ(route->access(0x1230, data), Tx_Result::OK);
        EXPECT_EQ(rig.cachedRanges(true), c.cached ? 1u : 0u);
        EXPECT_EQ(rig.cachedRanges(false), c.cached ? 1u : 0u);  // the write grant too

        ASSERT_EQ(route->access(0x1234, data, 1, true), Tx_Result::OK);
        EXPECT_EQ(std::memcmp(data, "\x11\x22\x33\x44", 4), 0);
        EXPECT_EQ(rig.device.reads.size(), c.cached ? 1u : 2u);
        EXPECT_EQ(rig.counter(BC::cCacheHitRead), c.cached ? 1u : 0u);
        if (!c.cached) continue;
        EXPECT_EQ(route->last.latency, 12u);                             // 4 bytes at 3 each
        EXPECT_EQ(route->last.granted, (AddressRange{0x1000, 0x1FFF}));  // handed on to the master
        EXPECT_EQ(route->last.readStorage, rig.device.memory.data() + 0x1000);
        uint8_t written[4] = {9, 9, 9, 9};
        auto writes = rig.route<AccessWrite>(0x1000);
        ASSERT_EQ(writes->access(0x1238, written), Tx_Result::OK);
        EXPECT_TRUE(rig.device.writes.empty());
        EXPECT_EQ(rig.device.memory[0x1238], 9);
    }
}

// The first two reads fill two ranges through the device. Of the five hits that follow, 0x2004 and
// 0x1004 find the cursor elsewhere, while 0x2008, 0x1008 and 0x100C are answered by it: 1 + 2 = 3.
// Filling a range from the device does not count as placing the cursor there.
TEST(BusBridge, TheCursorAnswersARunOfAccessesInOneRange) {
    BridgeRig rig;
    rig.device.grantBytes = 0x1000;
    auto first = rig.route<AccessRead>(0x1000);
    auto second = rig.route<AccessRead>(0x2000);
    uint8_t data[4];
    first->access(0x1000, data);
    second->access(0x2000, data);
    for (uint64_t at : {0x2004, 0x2008}) second->access(at, data);
    for (uint64_t at : {0x1004, 0x1008, 0x100C}) first->access(at, data);
    EXPECT_EQ(rig.counter(BC::cCacheHitRead), 5u);
    EXPECT_EQ(rig.counter(BC::cLastCacheRead), 3u);  // all but the first of each run
    EXPECT_EQ(rig.device.reads.size(), 2u);
}

TEST(BusBridge, AHitWithoutADataBufferMovesNoBytes) {
    BridgeRig rig;
    rig.device.grantBytes = 0x1000;
    auto route = rig.route<AccessRead>(0x1000);
    uint8_t data[4];
    route->access(0x1000, data);
    // A null buffer on a cached range still answers OK and counts as a hit; the copy has to be
    // skipped, or it would write through null.
    EXPECT_EQ(route->access(0x1004, nullptr), Tx_Result::OK);
    EXPECT_EQ(rig.counter(BC::cCacheHitRead), 1u);
}

TEST(BusBridge, ExclusiveReadsAlwaysReachTheDevice) {
    BridgeRig rig;
    rig.device.grantBytes = 0x1000;
    auto route = rig.route<AccessRead>(0x1000);
    uint8_t data[4];
    route->access(0x1000, data);
    TransactionAttributes exclusive;
    exclusive.flags = attr::EXCLUSIVE;
    // Attributes belong to the route, so the exclusive read needs a route of its own to the page.
    // Its address 0x1004 lies inside the range cached by the plain read, and still the device gets
    // a second call.
    auto exclusiveRoute = rig.route<AccessRead>(0x1000, false, exclusive);
    exclusiveRoute->access(0x1004, data);
    EXPECT_EQ(rig.device.reads.size(), 2u);
    EXPECT_EQ(rig.counter(BC::cExclRead), 1u);
}

TEST(BusBridge, BurstsCallTheDevicePerBeatAndAFailingBeatWithdrawsTheGrant) {
    BridgeRig rig;
    rig.device.grantBytes = 0x1000;
    rig.device.answer = Tx_Result::ABORT;
    auto route = rig.route<AccessRead>(0x1000);
    uint8_t data[16];
    // Four beats of 4 bytes step from 0x1000 to 0x100C. The beats go on after the first ABORT, the
    // burst answers ABORT as a whole, and the burst counter goes up once, not once a beat.
    EXPECT_EQ(route->access(0x1000, data, 4), Tx_Result::ABORT);
    EXPECT_EQ(rig.device.reads, (std::vector<uint64_t>{0x1000, 0x1004, 0x1008, 0x100C}));
    EXPECT_EQ(rig.counter(BC::cChannelReadBurst), 1u);
    EXPECT_EQ(rig.cachedRanges(true), 0u);
}

TEST(BusBridge, AFailedSingleReadCachesNothingAndPassesNoGrant) {
    BridgeRig rig;
    rig.device.grantBytes = 0x1000;
    rig.device.answer = Tx_Result::ABORT;
    auto route = rig.route<AccessRead>(0x1000);
    uint8_t data[4];
    // The read asks for direct access and the device offers a grant of sufficient size, so it is
    // the ABORT that keeps the range out of both lists and the storage pointer null.
    EXPECT_EQ(route->access(0x1000, data, 1, true), Tx_Result::ABORT);
    EXPECT_EQ(rig.cachedRanges(true), 0u);
    EXPECT_EQ(rig.cachedRanges(false), 0u);
    EXPECT_EQ(route->last.readStorage, nullptr);
    rig.device.answer = Tx_Result::OK;
    route->access(0x1004, data);
    EXPECT_EQ(rig.device.reads.size(), 2u);  // not served from the refused range
}

TEST(BusBridge, DisabledAccessClassesCompleteUntouched) {
    BridgeRig rig;
    slave_config_t none;
    none.requestClassMask = 0;
    // An empty class mask switches off the access this route makes. The bridge answers OK without
    // calling the device or writing the buffer, while the channel counter still counts the read.
    rig.bridge.control.connector.configure(&none);
    std::memset(rig.device.memory.data(), 0x5A, 16);
    auto route = rig.route<AccessRead>(0);
    uint8_t data[4] = {1, 2, 3, 4};
    EXPECT_EQ(route->access(0, data), Tx_Result::OK);
    EXPECT_TRUE(rig.device.reads.empty());
    EXPECT_EQ(data[0], 1);
    EXPECT_EQ(rig.counter(BC::cChannelRead), 1u);
}

TEST(BusBridge, EndPointsByPageAndKeyZeroForWholeSpaceChannels) {
    BridgeRig rig;
    uint8_t data[4];
    // The route is a temporary that dies at the end of the statement, while its end point stays:
    // the counts below add up over routes already gone.
    rig.route<AccessRead>(0x1000)->access(0x1000, data);
    rig.route<AccessRead>(0x5000)->access(0x5008, data);
    EXPECT_EQ(rig.bridge.endPointCount(true), 2u);
    // Two whole-space routes with different addresses share the end point of key 0, so the count
    // goes from 2 to 3, not 4. Their addresses still reach the device unchanged.
    rig.route<AccessRead>(0, true)->access(0x9000, data);
    rig.route<AccessRead>(0, true)->access(0x7000, data);
    EXPECT_EQ(rig.bridge.endPointCount(true), 3u);
    EXPECT_EQ(rig.counter(BC::cReadAccess), 4u);
    EXPECT_EQ(rig.device.reads, (std::vector<uint64_t>{0x1000, 0x5008, 0x9000, 0x7000}));
}

// Coherence works through a pair of revocations: a read that is given direct access withdraws it
// from the write route of the page, and the next write withdraws it from the read route. An entry
// in revokeReadOnWrite remembers that the second half is due, and that write uses it up.
TEST(BusBridge, RevokeOnReadAndOnWriteKeepAPageCoherent) {
    BridgeRig rig;
    auto writes = rig.route<AccessWrite>(0x1000);
    rig.device.grantBytes = 0x1000;
    uint8_t data[4] = {};
    writes->access(0x1000, data, 1, true);  // the write route gets direct access
    auto reads = rig.route<AccessRead>(0x1000);
    rig.device.grantBytes = 0x10000;
    // Emptying the read ranges sends the next read to the device, where it meets the wider grant.
    // The write ranges stay as they are.
    rig.bridge.cache().forEachContainer([](DMIContainer& c) { c.read.remove(0, ~uint64_t{0}); });
    ASSERT_EQ(reads->access(0x1800, data, 1, true, true), Tx_Result::OK);
    // The device grants 0x10000 bytes, but the entry holds the page alone, 0x1000 to 0x1FFF, so a
    // later write revokes no more than its page.
    EXPECT_EQ(rig.bridge.revokeReadOnWrite().at(0x1000), (AddressRange{0x1000, 0x1FFF}));
    EXPECT_EQ(writes->master.events, (std::vector<std::string>{"revoke 1000-1fff"}));
    EXPECT_EQ(rig.counter(BC::cRevokeWriteOnRead), 1u);

    writes->access(0x1804, data);
    EXPECT_EQ(rig.counter(BC::cRevokeReadOnWrite), 1u);
    EXPECT_EQ(reads->master.events, (std::vector<std::string>{"revoke 1000-1fff"}));
    writes->access(0x1808, data);
    EXPECT_EQ(rig.counter(BC::cRevokeReadOnWrite), 1u);
    EXPECT_TRUE(rig.bridge.revokeReadOnWrite().empty());
}

// Four page routes and one whole-space route, each with direct access, then
// revokePrefetch over a range: which routes are told, and what stays cached.
TEST(BusBridge, RevokePrefetchDropsRangesAndTellsTheRoutesOfTheRange) {
    struct Case {
        uint64_t start;
        uint64_t end;
        std::vector<bool> told;  // routes of pages 0x1000, 0x2000, 0x3000, 0x8000 and key 0
        std::size_t cachedAfter;
    };
    // Five ranges are cached before each case, at 0x1000, 0x2000, 0x3000, 0x8000 and 0x5000. The
    // third case drops two and leaves 3, the fourth drops one and leaves 4. An end of all ones
    // empties the cache, so in the second case the range at 0x1000 goes too, although its route is
    // not told.
    const Case cases[] = {
        {0, ~uint64_t{0}, {true, true, true, true, true}, 0},
        {0x2000, ~uint64_t{0}, {false, true, true, true, true}, 0},
        // The page that holds the end is told as well.
        {0x1000, 0x2000, {true, true, false, false, true}, 3},
        {0x3000, 0x3FFF, {false, false, true, false, true}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.start << "-" << c.end);
        BridgeRig rig;
        rig.device.grantBytes = 0x1000;
        std::vector<std::unique_ptr<BridgeRoute<AccessRead>>> routes;
        uint8_t data[4];
        for (uint64_t page : {0x1000, 0x2000, 0x3000, 0x8000}) {
            routes.push_back(rig.route<AccessRead>(page));
            routes.back()->access(page, data, 1, true);
        }
        // The whole-space route is told in each case, as its accesses may fall anywhere; in the
        // fourth its own range at 0x5000 nevertheless stays cached.
        routes.push_back(rig.route<AccessRead>(0, true));
        routes.back()->access(0x5000, data, 1, true);
        ASSERT_EQ(rig.cachedRanges(true), 5u);

        rig.bridge.control.connector.revokePrefetch(c.start, c.end);
        for (std::size_t i = 0; i < routes.size(); ++i)
            EXPECT_EQ(!routes[i]->master.events.empty(), c.told[i]) << "route " << i;
        EXPECT_EQ(rig.cachedRanges(true), c.cachedAfter);
        EXPECT_EQ(rig.cachedRanges(false), c.cachedAfter);
        EXPECT_EQ(rig.counter(BC::cRevokeFromDevice), 1u);
    }
}

TEST(BusBridge, ResetCountsASlaveResetIntoEveryChannel) {
    BridgeRig rig;
    auto route = rig.route<AccessRead>(0x1000);
    uint8_t data[4];
    route->access(0x1000, data);
    rig.bridge.reset.connector.setValue(loom::SignalState::Released);
    EXPECT_EQ(route->route.channel->resetCounters[Channel<AccessRead>::SLAVE_RESETS], 0);
    rig.bridge.reset.connector.setValue(loom::SignalState::Asserted);
    EXPECT_EQ(route->route.channel->resetCounters[Channel<AccessRead>::SLAVE_RESETS], 1);
}

TEST(BusBridge, DiscoveryReachesTheDeviceAndLabelsTheNode) {
    // The bus map is one object for the whole process: clearing it before and after keeps nodes of
    // other tests out of this one and this one's out of theirs.
    BusMapSingleton::resetForTests();
    BridgeRig rig;
    MasterBusNode master;
    BusLink* link = master.discoverDownstream(rig.upstream, nullptr);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->to, &rig.bridge.node());
    EXPECT_STREQ(rig.bridge.node().getName(), "board.bridge");
    EXPECT_EQ(rig.bridge.node().upstreamProtocol, "QFXBus");
    EXPECT_EQ(rig.bridge.node().downstreamProtocol, "Device");
    // Discovery runs down to the device as a debug call, and it leaves no end point behind, unlike
    // an ordinary read.
    EXPECT_EQ(rig.device.debugCalls, 1);
    EXPECT_EQ(rig.bridge.endPointCount(true), 0u);
    BusMapSingleton::resetForTests();
}

TEST(BusBridgeFactory, ReadsItsProperties) {
    const char kIgnored[] =
        "Ignoring the DEPRECATED dmi-cache-name parameter (disable this message by setting the "
        "GLINTRUN_DISABLE_IGNORED_SHARED_DMI_CACHE_MESSAGE environment variable)\n";
    std::ostringstream warnings;
    // Numbers may be written in hexadecimal. The warning goes to the stream passed in, which lets
    // the test compare it word for word.
    const QFXBusBridgeImpl::Settings settings = readBridgeSettings({{"min-range-to-cache", "0x2000"},
                                                                    {"dmi-cache-name", "shared"},
                                                                    {"dmi-container-type", "FullAttr"},
                                                                    {"counters-file-name", "ctr"},
                                                                    {"dump-dmi-file-name", "dmi"}},
                                                                   warnings);
    EXPECT_EQ(settings.minRangeToCache, 0x2000u);
    EXPECT_EQ(settings.dmiContainerType, "FullAttr");
    EXPECT_EQ(settings.countersFileName, "ctr");
    EXPECT_EQ(settings.dumpDmiFileName, "dmi");
    EXPECT_EQ(warnings.str(), kIgnored);

    // The environment belongs to the whole process, so the variable is removed right after the
    // call; a later test would otherwise run with the message switched off.
    setenv("GLINTRUN_DISABLE_IGNORED_SHARED_DMI_CACHE_MESSAGE", "", 1);
    std::ostringstream silenced;
    readBridgeSettings({{"dmi-cache-name", "shared"}}, silenced);
    unsetenv("GLINTRUN_DISABLE_IGNORED_SHARED_DMI_CACHE_MESSAGE");
    EXPECT_EQ(silenced.str(), "");

    BusBridgeFactory* factory = createBusBridgeFactory();
    std::unique_ptr<loom::ComponentBase> bridge(factory->instantiate("board:bridge", nullptr, {}));
    factory->release();
    for (const char* port : {"qfxbus_s", "device", "control", "reset", "dump_dmi"})
        EXPECT_NE(bridge->findPort(port), nullptr) << port;
}

}  // namespace
}  // namespace qfx::testing
