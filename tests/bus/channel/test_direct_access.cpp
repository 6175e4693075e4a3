/*
 * Checks how a finished request is turned into a direct-access answer: an address range, a
 * pointer, access bits and latencies. The first test hands prepared records straight to
 * fillDirectAccessResult. The second takes the whole path: requestDirectAccessThroughMaps builds a
 * request from a context, sends it through a channel cache to a fake slave and converts what the
 * slave wrote into the record. Both tests use static pages whose addresses matter, not their
 * contents.
 */
#include "bus/channel/direct_access.h"

#include <gtest/gtest.h>

#include "tests/bus/channel/channel_fixture.h"

namespace qfx::testing {
namespace {

// Each page is 0x1000 bytes long, the size of the granted range 0x4000 to 0x4fff, so an offset
// into the range is also an offset into the page.
uint8_t gReadPage[0x1000];
uint8_t gWritePage[0x1000];

TEST(DirectAccessResult, ConvertsTheGrantOfACarriedOutRequest) {
    struct Case {
        const char* what;
        bool forRead;
        Tx_Result::Code response;
        uint8_t directWanted;
        bool readStorage, writeStorage;
        // Empty braces leave the granted page uncut; a filled view is intersected with it.
        AddressRange view;  // the metadata view's range
        uint8_t grantFlag;
        // Expected:
        bool granted;
        AddressRange range;
        uint64_t pointerOffset;  // into the direction's page
        uint32_t access;
    };
    const AddressRange page{0x4000, 0x4fff};
    // A cut at the front moves the pointer too: 0x4100 - 0x4000 gives offset 0x100. Refusals
    // differ in the range they report: an aborted request and one without a pointer still report
    // the page, while a view that misses it or directWanted 0 gives the default range. The aborted
    // case has both pointers, yet its access stays at the asked direction, 1.
    const Case cases[] = {
        {"read page", true, Tx_Result::OK, 1, true, false, {}, 0, true, page, 0, 1},
        {"read and write page", true, Tx_Result::OK, 1, true, true, {}, 0, true, page, 0, 3},
        {"write page", false, Tx_Result::OK, 1, false, true, {}, 0, true, page, 0, 2},
        {"cut to the view",
         true,
         Tx_Result::OK,
         1,
         true,
         false,
         {0x4100, 0x4fff},
         0,
         true,
         {0x4100, 0x4fff},
         0x100,
         1},
        {"not OK", true, Tx_Result::ABORT, 1, true, true, {}, 0, false, page, 0, 1},
        {"view elsewhere", true, Tx_Result::OK, 1, true, false, {0x8000, 0x8fff}, 0, false, {}, 0, 1},
        {"split request", true, Tx_Result::OK, 0, true, false, {}, 0, false, {}, 0, 1},
        {"no pointer, grant flag", false, Tx_Result::OK, 1, false, false, {}, 1, false, page, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RequestRecord request;
        request.directWanted = c.directWanted;
        request.granted = page;
        request.readStorage = c.readStorage ? gReadPage : nullptr;
        request.writeStorage = c.writeStorage ? gWritePage : nullptr;
        request.metadata.first = c.view.first;
        request.metadata.last = c.view.last;
        request.grantFlag = c.grantFlag;
        request.readLatency = 3;
        request.writeLatency = 4;
        DirectAccessResult result;
        EXPECT_EQ(fillDirectAccessResult(c.forRead, c.response, request, &result), c.granted);
        EXPECT_EQ((AddressRange{result.first, result.last}), c.range);
        // The asked direction picks the page, so the case that grants both directions must still
        // return the read pointer.
        uint8_t* const base = c.forRead ? gReadPage : gWritePage;
        EXPECT_EQ(result.pointer, c.granted ? base + c.pointerOffset : nullptr);
        EXPECT_EQ(result.access, c.access);
        EXPECT_EQ(result.readLatency, c.granted ? 3u : 0u);
        EXPECT_EQ(result.writeLatency, c.granted ? 4u : 0u);
    }
}

// A memory page at 0x4000 that grants read storage for itself.
struct PageSlave : FakeHandler<AccessRead> {
    PageSlave() {
        onRequest = [this](DownstreamRequest<AccessRead>* request) {
            // The copy is taken before the grant is written, so it shows the record as it arrived.
            seen = *request->request;
            RequestRecord& r = *request->request;
            r.granted = {0x4000, 0x4fff};
            r.readStorage = gReadPage;
            r.readGranted = 1;
            r.readLatency = 2;
            // Clears one bit of the 0x1C that the test sends, which lets the test see 0x0C come
            // back in its context.
            r.requestFlags &= ~0x10;
            request->channel->terminate(this);
            return Tx_Result(Tx_Result::OK);
        };
    }
    RequestRecord seen;
};

TEST(DirectAccessThroughMaps, SendsADatalessProbeAndReportsTheGrant) {
    PageSlave slave;
    FakeHandler<AccessWrite> writeSlave;
    ChannelCache<AccessRead> readCache;
    ChannelCache<AccessWrite> writeCache;
    const BusMasterChannels busMaster{&readCache, &slave, &writeCache, &writeSlave};
    RequestContext context;
    context.operation = 7;
    context.requestFlags = 0x1C;
    UserPayloadBase extension;
    DirectAccessResult result;

    EXPECT_TRUE(
        requestDirectAccessThroughMaps(busMaster, true, kAttributes, context, 0x4321, &result, &extension));
    EXPECT_EQ(slave.seen.operation, 7u);
    EXPECT_EQ(slave.seen.extension, &extension);
    EXPECT_EQ(slave.seen.directWanted, 1);
    // No beats, a size of -1 and no data pointer mark the request as one that moves no data.
    EXPECT_EQ(slave.seen.beats, 0u);
    EXPECT_EQ(slave.seen.size, -1);
    EXPECT_EQ(slave.seen.data, nullptr);
    EXPECT_EQ(slave.seen.metadata.permissions, 3u);
    EXPECT_TRUE(slave.seen.metadata.empty());
    EXPECT_EQ(context.requestFlags, 0x0C);  // written back
    EXPECT_EQ(result.first, 0x4000u);
    EXPECT_EQ(result.last, 0x4fffu);
    EXPECT_EQ(result.pointer, gReadPage);
    EXPECT_EQ(result.access, DirectAccessResult::READ);
    EXPECT_EQ(result.readLatency, 2u);

    // The write direction goes through the write cache; its slave grants nothing.
    EXPECT_FALSE(
        requestDirectAccessThroughMaps(busMaster, false, kAttributes, context, 0x4321, &result, nullptr));
    EXPECT_EQ(writeSlave.calls, 1);
    // The same result object held READ from the first call, so this also shows that a refusal
    // overwrites the access.
    EXPECT_EQ(result.access, DirectAccessResult::WRITE);
}

}  // namespace
}  // namespace qfx::testing
