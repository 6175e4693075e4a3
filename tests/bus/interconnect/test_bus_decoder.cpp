// The bus decoder: its address map, routing with window translation, the
// aborting end points, bus-map changes as source ranges, discovery, the
// transaction behaviours and the factory.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bus/interconnect/bus_decoder.h"
#include "bus/interconnect/bus_decoder_factory.h"
#include "bus/dvm/snoop_request.h"
#include "bus/topology/bus_map.h"
#include "framework/protocol/control_protocols.h"
#include "tests/bus/channel/channel_fixture.h"
#include "tests/bus/master/master_fixture.h"
#include "tests/bus/slave/slave_fixture.h"
#include "tests/bus/topology/fake_bus_components.h"

namespace qfx::testing {
namespace {

using Change = std::pair<uint64_t, uint64_t>;
using Changes = std::vector<Change>;

// The master side of the decoder's slave port: records the bus-map changes
// that reach it and the upstream-direction calls that pass the decoder.
struct DecoderUpstream {
    // Announcements made before this connects are not recorded. A test either builds it after
    // mapping its ranges, or builds it first and clears `changes` once the set-up has announced
    // itself.
    explicit DecoderUpstream(BusDecoder& decoder) {
        loom::bindBehaviour<&DecoderUpstream::busMapChanged>(port.connector.busMapChanged, this);
        loom::bindBehaviour<&DecoderUpstream::snoop>(port.connector.aceSnoopRequest, this);
        loom::bindBehaviour<&DecoderUpstream::debugSnoop>(port.connector.debugACESnoopRequest, this);
        loom::bindBehaviour<&DecoderUpstream::discoverParents>(port.connector.discoverUpstreamParentDVMNodes,
                                                               this);
        port.connectTo(&decoder.slavePort());
    }

    // The change is stored before the hook runs, so a hook finds its own trigger at the back of
    // `changes`. A hook that maps or unmaps causes further announcements, which re-enter this
    // method before the outer call returns; such a hook has to disarm itself first.
    void busMapChanged(unsigned long address, unsigned long size) {
        changes.emplace_back(address, size);
        if (onChange) onChange();
    }
    void snoop(ACE::SnoopRequest*) { calls.push_back("snoop"); }
    void debugSnoop(ACE::SnoopRequest*) { calls.push_back("debugSnoop"); }
    void discoverParents(DVM::UpstreamVisitor*) { calls.push_back("parents"); }

    Bus port{false};
    Changes changes;
    std::vector<std::string> calls;
    std::function<void()> onChange;
};

// One master's channel into the decoder's slave port; counts the requests
// that enter the decoder.
template <typename Access>
struct DecoderRoute {
    // The key is fixed when the channel is created, so a test that needs other attributes builds
    // another route. The entry handler keeps a reference to the decoder: once the decoder is gone
    // the channel may still be inspected, but nothing may be sent through it.
    explicit DecoderRoute(BusDecoder& decoder, const TransactionAttributes& key = TransactionAttributes{})
        : entry([&decoder](DownstreamRequest<Access>* request) {
              if constexpr (Access::isRead)
                  return decoder.doReadAccess(request);
              else
                  return decoder.doWriteAccess(request);
          }),
          channel(Channel<Access>::create(&entry, key)) {}
    ~DecoderRoute() { channel->release(); }
    // A copy would release the same channel a second time in its destructor, and its channel would
    // still point at the original's entry handler.
    DecoderRoute(const DecoderRoute&) = delete;
    DecoderRoute& operator=(const DecoderRoute&) = delete;

    Tx_Result access(uint64_t address, RequestRecord& record) { return forwardAt(channel, address, record); }

    // `entry.calls` grows when a request comes in at the start of the channel. An access that a
    // cached route takes past the decoder leaves it unchanged, which is how the tests tell the two
    // apart.
    FakeHandler<Access> entry;
    Channel<Access>* channel;
};

// A 4-byte read of `address` on a new route.
Tx_Result readOnce(BusDecoder& decoder, uint64_t address, uint8_t* status = nullptr) {
    // The route is new and ends with this call, so no cached route can answer: the decoder has to
    // look the address up in its current map each time.
    DecoderRoute<AccessRead> route(decoder);
    uint8_t data[4] = {};
    RequestRecord record = singleBeat(data, 4, status);
    return route.access(address, record);
}

// Slaves that log what reaches them; declared before the decoder, which
// then goes first.
class DecoderTest : public ::testing::Test {
protected:
    // Slaves are made on first use, up to and including `index`. They are held by pointer because
    // ports are connected by address: growing the vector moves the pointers, not the memories.
    FakeMemory& slave(std::size_t index) {
        while (slaves_.size() <= index) slaves_.push_back(std::make_unique<FakeMemory>(0x800000));
        return *slaves_[index];
    }
    // The returned port is the decoder's own side of the connection. It is also the handle that
    // unmapRange needs to remove this range again.
    loom::Port* mapTo(std::size_t index, uint64_t base, uint64_t top, uint64_t targetBase,
                      uint64_t targetTop) {
        loom::Port* port = decoder.mapRange(base, top, targetBase, targetTop);
        port->connectTo(&slave(index).port);
        return port;
    }
    std::vector<std::string> logOf(std::size_t index) { return slave(index).log; }

    std::vector<std::unique_ptr<FakeMemory>> slaves_;
    BusDecoder decoder{"board:decoder"};
};

// --- the address map ---

TEST_F(DecoderTest, RangesRouteWithTranslation) {
    // `top` and `targetTop` are inclusive, so a window holds targetTop - targetBase + 1 bytes. For
    // 0x2000..0x7FFF onto 0x100..0x20FF that is 0x2000 bytes: address 0x4123 lies 0x2123 into the
    // range, 0x123 into the second repetition, and reaches 0x100 + 0x123 = 0x223.
    struct Case {
        const char* name;
        uint64_t base, top, targetBase, targetTop;
        uint64_t address;
        // A log line holds the operation, the address in hex as the slave saw it, then access
        // width x beats.
        const char* reached;      // the slave's log line, or null for ABORT
        bool viaDefault = false;  // the default route, mapped after the range
    };
    // Windows need not be powers of two. 0x100..0x8FE is 0x7FF bytes long, so 0x180F, 0x80F into
    // its range, leaves 0x10 and reaches 0x110. A window given with the top address as its
    // targetTop loses its last byte to clamping: 0xFFFFFFFFFFFFF800 up to the top counts 0x7FF
    // bytes, which is why offset 0x80F arrives at ...810 and not at ...80F.
    const Case cases[] = {
        {"shifted 4 MiB window", 0x400000, 0x7FFFFF, 0, 0x3FFFFF, 0x400010, "read 10 4x1"},
        {"16 x 4 KiB alias, first page", 0x10000, 0x1FFFF, 0, 0xFFF, 0x10010, "read 10 4x1"},
        {"16 x 4 KiB alias, last page", 0x10000, 0x1FFFF, 0, 0xFFF, 0x1F010, "read 10 4x1"},
        {"one page onto a page", 0x1F000, 0x1FFFF, 0, 0xFFF, 0x1F010, "read 10 4x1"},
        {"past a one-page range", 0x1F000, 0x1FFFF, 0, 0xFFF, 0x20010, nullptr},
        {"target top 0: the range's own size", 0x3000, 0x4FFF, 0x8000, 0, 0x4ABC, "read 9abc 4x1"},
        {"wrapping window, second repetition", 0x2000, 0x7FFF, 0x100, 0x20FF, 0x4123, "read 223 4x1"},
        {"top 0: never matches", 0, 0, 0, 0, 0, nullptr},
        {"base above top: never matches", 0x5000, 0x4000, 0, 0, 0x4800, nullptr},
        {"whole space: top address outside", 0, ~uint64_t{0}, 0, 0, ~uint64_t{0}, nullptr},
        // target = target base + ((address - start) mod target size), whatever the alignment.
        {"start off a page, 4 KiB window", 0x10800, 0x117FF, 0, 0xFFF, 0x10810, "read 10 4x1"},
        {"start off a page, second repetition", 0x10800, 0x127FF, 0, 0xFFF, 0x11810, "read 10 4x1"},
        {"4-byte window, second repetition", 0, 0xFFF, 0x100, 0x103, 0x4, "read 100 4x1"},
        {"4-byte window, deep in the page", 0, 0xFFF, 0x100, 0x103, 0xA38, "read 100 4x1"},
        {"0x300-byte window, second repetition", 0, 0xFFF, 0x100, 0x3FF, 0x310, "read 110 4x1"},
        {"0x300-byte window, across a page", 0, 0x1FFF, 0x100, 0x3FF, 0x1210, "read 110 4x1"},
        {"odd 0x7FF-byte window", 0x1000, 0x2FFF, 0x100, 0x8FE, 0x180F, "read 110 4x1"},
        {"range at the top of the space", 0xFFFFFFFFFFFFF000, ~uint64_t{0}, 0, 0xFFF, 0xFFFFFFFFFFFFFFF0,
         "read ff0 4x1"},
        {"window at the top of the space", 0x1000, 0x1FFF, 0xFFFFFFFFFFFFF800, ~uint64_t{0}, 0x1010,
         "read fffffffffffff810 4x1"},
        {"window at the top, second repetition", 0x1000, 0x1FFF, 0xFFFFFFFFFFFFF800, ~uint64_t{0}, 0x180F,
         "read fffffffffffff810 4x1"},
        {"window running past the top, inside", 0x1000, 0x1FFF, 0xFFFFFFFFFFFFF800, 0, 0x17F0,
         "read fffffffffffffff0 4x1"},
        {"window running past the top, past it", 0x1000, 0x1FFF, 0xFFFFFFFFFFFFF800, 0, 0x1810, nullptr},
        {"the default route, top address", 0, 0, 0, 0, ~uint64_t{0}, "read ffffffffffffffff 4x1", true},
        {"the default route, below the top", 0, 0, 0, 0, 0xFFFFFFFFFFFFFFF0, "read fffffffffffffff0 4x1",
         true},
        // Accesses are not split: one that runs past its window or its
        // range's end goes whole to where its first byte goes.
        {"an access wider than what is left of its window", 0, 0xFFF, 0x100, 0x103, 0x2, "read 102 4x1"},
        {"an access crossing the range's end", 0x1000, 0x1802, 0x1000, 0, 0x1800, "read 1800 4x1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own decoder, so a range from an earlier row can neither shadow this
        // one nor catch an address that should abort.
        BusDecoder local("board:local");
        FakeMemory memory(0x100000);
        local.mapRange(c.base, c.top, c.targetBase, c.targetTop)->connectTo(&memory.port);
        // Only the default-route rows get a default. In the other rows an address that the range
        // does not hold finds nothing at all and has to abort.
        if (c.viaDefault) local.mapDefault()->connectTo(&memory.port);
        const Tx_Result result = readOnce(local, c.address);
        if (c.reached == nullptr) {
            EXPECT_EQ(result, Tx_Result::ABORT);
            EXPECT_TRUE(memory.log.empty());
        } else {
            // Addresses past the memory's end are logged, then aborted.
            EXPECT_EQ(memory.log, std::vector<std::string>{c.reached});
        }
    }
}

TEST_F(DecoderTest, PortNamesShowTheClampedRange) {
    struct Case {
        uint64_t base, top, targetBase, targetTop;
        const char* name;
    };
    // The name shows the last address held, one below the exclusive end. In these rows the
    // "=>[0..0]" part appears exactly where target base and target top are both 0.
    const Case cases[] = {
        {0x1F000, 0x1FFFF, 0, 0xFFF, "qfxbus_m_range[1f000..1ffff]"},
        {0, ~uint64_t{0}, 0, 0, "qfxbus_m_range[0..fffffffffffffffe]=>[0..0]"},
        {0x400000, 0x7FFFFF, 0x400000, 0, "qfxbus_m_range[400000..7fffff]"},
        {0x10, 0x20, 0, 0, "qfxbus_m_range[10..20]=>[0..0]"},
    };
    for (const Case& c : cases) {
        loom::Port* port = decoder.mapRange(c.base, c.top, c.targetBase, c.targetTop);
        EXPECT_EQ(port->getName(), c.name);
    }
    // Index 1 is the whole-space row. Its exclusive end would be top + 1, which wraps to 0, so it
    // stays at the highest value instead. The size follows from that, and the top address itself
    // ends up outside the range.
    EXPECT_EQ(decoder.mappingAt(1)->end, ~uint64_t{0});
    EXPECT_EQ(decoder.mappingAt(1)->targetSize, ~uint64_t{0});
    EXPECT_EQ(decoder.mapDefault()->getName(), "qfxbus_m_range[default]");
}

TEST_F(DecoderTest, LaterRangesWinAndRemovalReordersTheList) {
    // All three ranges hold 0x10400000. Mapped in the order slave 2, slave 0, slave 1, the last
    // one wins there, while 0x10000000 lies below slave 1's range and goes to slave 0.
    loom::Port* third = mapTo(2, 0x10000000, 0x10FFFFFF, 0, 0);
    mapTo(0, 0x10000000, 0x107FFFFF, 0, 0);
    mapTo(1, 0x10400000, 0x107FFFFF, 0, 0);
    EXPECT_EQ(readOnce(decoder, 0x10400000), Tx_Result::OK);
    EXPECT_EQ(readOnce(decoder, 0x10000000), Tx_Result::OK);
    EXPECT_EQ(logOf(1), std::vector<std::string>{"read 0 4x1"});
    EXPECT_EQ(logOf(0), std::vector<std::string>{"read 0 4x1"});

    // The last mapping moves into the removed one's place, ahead of the first.
    decoder.unmapRange(third);
    ASSERT_EQ(decoder.mappingCount(), 2u);
    // Slave 1's range now comes first and slave 0's last, so slave 0 wins the overlap from here
    // on: 0x10400000 - 0x10000000 = 0x400000 is the address in its log. Priority follows the
    // position in the list, which a removal can change.
    EXPECT_EQ(decoder.mappingAt(0)->start, 0x10400000u);
    EXPECT_EQ(readOnce(decoder, 0x10400000), Tx_Result::OK);
    EXPECT_EQ(logOf(0), (std::vector<std::string>{"read 0 4x1", "read 400000 4x1"}));
    EXPECT_TRUE(logOf(2).empty());
}

TEST_F(DecoderTest, UnmapOfAForeignPortChangesNothing) {
    DecoderUpstream upstream(decoder);
    mapTo(0, 0x1000, 0x1FFF, 0, 0);
    // The upstream side was connected before the range was mapped and has heard that mapping.
    // Without this the last check would find its announcement.
    upstream.changes.clear();
    Bus foreign;
    decoder.unmapRange(&foreign);
    decoder.unmapRange(nullptr);
    EXPECT_EQ(decoder.mappingCount(), 1u);
    EXPECT_TRUE(upstream.changes.empty());
}

TEST_F(DecoderTest, MapAndUnmapAreAnnouncedUpstream) {
    DecoderUpstream upstream(decoder);
    loom::Port* range = mapTo(0, 0x4000, 0x7FFF, 0, 0);
    // Each call makes a new port, and the latest one is the default. Removing it leaves no default
    // at all: the earlier port does not come back.
    loom::Port* first = decoder.mapDefault();
    loom::Port* second = decoder.mapDefault();
    EXPECT_NE(first, second);
    EXPECT_EQ(decoder.defaultMapping(), second);
    decoder.unmapRange(range);
    decoder.unmapRange(second);
    EXPECT_EQ(decoder.defaultMapping(), nullptr);
    // The size of the whole space, 2^64, does not fit in 64 bits, so a default is announced as
    // address 0 with the largest size. The five entries follow the calls: range mapped, two
    // defaults, range removed, second default removed.
    const uint64_t all = ~uint64_t{0};
    EXPECT_EQ(upstream.changes, (Changes{{0x4000, 0x4000}, {0, all}, {0, all}, {0x4000, 0x4000}, {0, all}}));
}

// A range whose top lies below its start, or is 0, holds no address: it is
// made and removed without an announcement.
TEST_F(DecoderTest, EmptyRangesAnnounceNothing) {
    // Connected before the loop, so that an announcement from either the mapping or the removal
    // would be recorded.
    DecoderUpstream upstream(decoder);
    for (const auto& [base, top] : {std::pair<uint64_t, uint64_t>{0x5000, 0x4000}, {0x1000, 0}})
        decoder.unmapRange(mapTo(0, base, top, 0, 0));
    EXPECT_TRUE(upstream.changes.empty());
}

TEST_F(DecoderTest, DefaultTakesWhatNoRangeHolds) {
    mapTo(0, 0x4000, 0x4FFF, 0, 0);
    decoder.mapDefault()->connectTo(&slave(1).port);
    EXPECT_EQ(readOnce(decoder, 0x4010), Tx_Result::OK);
    EXPECT_EQ(readOnce(decoder, 0x9010), Tx_Result::OK);
    // The range subtracts its start, so 0x4010 arrives as 0x10. The default moves no address, so
    // 0x9010 arrives unchanged.
    EXPECT_EQ(logOf(0), std::vector<std::string>{"read 10 4x1"});
    EXPECT_EQ(logOf(1), std::vector<std::string>{"read 9010 4x1"});
}

// --- routes ---

TEST_F(DecoderTest, RouteIsNarrowedToTheTranslatedPageAndBypassesTheDecoder) {
    mapTo(0, 0x400000, 0x7FFFFF, 0x10000, 0);
    DecoderRoute<AccessWrite> route(decoder);
    uint8_t data[4] = {1, 2, 3, 4};
    RequestRecord record = singleBeat(data, 4);
    EXPECT_EQ(route.access(0x401234, record), Tx_Result::OK);
    // The range spans 4 MiB, but the route covers just the 4 KiB page around 0x401234. Its
    // downstream side begins at 0x401000 - 0x400000 + 0x10000 = 0x11000.
    EXPECT_EQ(route.channel->upstream, (AddressRange{0x401000, 0x401FFF}));
    EXPECT_EQ(route.channel->downstream, (AddressRange{0x11000, 0x11FFF}));
    RequestRecord again = singleBeat(data, 4);
    // A route that is already cached is entered with a downstream address: 0x401238 becomes
    // 0x11238. The decoder is not asked again, so `entry.calls` stays at 1 while the slave logs
    // both writes.
    EXPECT_EQ(route.access(route.channel->toDownstream(0x401238), again), Tx_Result::OK);
    EXPECT_EQ(route.entry.calls, 1);
    EXPECT_EQ(logOf(0), (std::vector<std::string>{"write 11234 4x1", "write 11238 4x1"}));
}

// A route serves only the addresses around its first one that the same
// mapping moves by the same amount: inside the page, one repetition of the
// window, inside the range and clear of the ranges listed after it. Another
// address of the page on the same route enters the decoder again.
TEST(DecoderRouteSpan, RoutesKeepToTheAddressesThatMoveAlike) {
    struct Range {
        uint64_t base, top, targetBase, targetTop;
    };
    struct Case {
        const char* name;
        std::vector<Range> ranges;  // in the order mapped; a default behind them all
        uint64_t address;
        AddressRange upstream;
        uint64_t downstreamFirst;
        uint64_t other;  // an address of the page outside the route
        const char* otherReached;
    };
    // In the first row 0x310 falls in the repetition 0x300..0x5FF, which maps to 0x100 onwards;
    // 0x610 opens the next one and lands on 0x110 again. In the row with a later range inside,
    // that range takes 0x20800..0x208FF, so the route around 0x20A00 may start no lower than
    // 0x20900, which maps to 0x900. 0x20810 belongs to the later range and goes to 0x5000 + 0x10.
    const Case cases[] = {
        {"0x300-byte window",
         {{0, 0xFFF, 0x100, 0x3FF}},
         0x310,
         {0x300, 0x5FF},
         0x100,
         0x610,
         "read 110 4x1"},
        {"4-byte window", {{0, 0xFFF, 0x100, 0x103}}, 0x8, {0x8, 0xB}, 0x100, 0xC, "read 100 4x1"},
        {"range starting off a page",
         {{0x10800, 0x117FF, 0, 0xFFF}},
         0x10810,
         {0x10800, 0x10FFF},
         0,
         0x10010,
         "read 10010 4x1"},
        {"the default below a range",
         {{0x10800, 0x117FF, 0, 0xFFF}},
         0x10010,
         {0x10000, 0x107FF},
         0x10000,
         0x10810,
         "read 10 4x1"},
        {"range ending off a page",
         {{0x20000, 0x2080F, 0, 0}},
         0x20010,
         {0x20000, 0x2080F},
         0,
         0x20810,
         "read 20810 4x1"},
        {"a later range inside",
         {{0x20000, 0x20FFF, 0, 0}, {0x20800, 0x208FF, 0x5000, 0}},
         0x20A00,
         {0x20900, 0x20FFF},
         0x900,
         0x20810,
         "read 5010 4x1"},
        {"window running past the top",
         {{0x1000, 0x1FFF, 0xFFFFFFFFFFFFF800, 0}},
         0x1010,
         {0x1000, 0x17FF},
         0xFFFFFFFFFFFFF800,
         0x1810,
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BusDecoder decoder("board:decoder");
        FakeMemory ranges(0x100000);
        FakeMemory fallback(0x100000);
        // Mapped before the ranges, the default still yields to them: it is consulted when no
        // range holds the address, whatever the order of the calls.
        decoder.mapDefault()->connectTo(&fallback.port);
        for (const Range& r : c.ranges)
            decoder.mapRange(r.base, r.top, r.targetBase, r.targetTop)->connectTo(&ranges.port);
        // With both memories set to whole-space routes, the bounds checked below are the decoder's
        // own narrowing and not a limit set by a slave.
        ranges.route = fallback.route = FakeMemory::Route::WholeSpace;
        DecoderRoute<AccessRead> route(decoder);
        uint8_t data[4] = {};
        RequestRecord record = singleBeat(data, 4);
        route.access(c.address, record);
        EXPECT_EQ(route.channel->upstream, c.upstream);
        EXPECT_EQ(route.channel->downstream.first, c.downstreamFirst);

        // The first access has logged too. From here on the logs are to show only where the other
        // address goes.
        ranges.log.clear();
        fallback.log.clear();
        // On a route of its own the address is decoded from scratch, which shows that it really
        // moves by another amount, or to another port, than the first one.
        DecoderRoute<AccessRead> other(decoder);
        RequestRecord again = singleBeat(data, 4);
        const Tx_Result result = other.access(c.other, again);
        std::vector<std::string> reached = ranges.log;
        reached.insert(reached.end(), fallback.log.begin(), fallback.log.end());
        // In the row whose window runs past the top, the range holds 0x1810 but has no target for
        // it. The access aborts and does not fall through to the default, whose log is part of
        // `reached`.
        if (c.otherReached == nullptr) {
            EXPECT_EQ(result, Tx_Result::ABORT);
            EXPECT_TRUE(reached.empty());
        } else {
            EXPECT_EQ(reached, std::vector<std::string>{c.otherReached});
        }
    }
}

TEST_F(DecoderTest, UnroutableAccessesAbortAtTheEndPoint) {
    // Both accesses go to 0x3010, outside this range, and there is no default, so nothing in the
    // map can take them.
    mapTo(0, 0x8000, 0x8FFF, 0, 0);
    struct Case {
        const char* name;
        uint32_t beats;
        bool write;
    };
    for (const Case& c : {Case{"read", 4, false}, Case{"write", 2, true}}) {
        SCOPED_TRACE(c.name);
        uint8_t data[16] = {};
        uint8_t status[4] = {};
        RequestRecord record = singleBeat(data, 4, status);
        // The record starts as a single beat and is widened here. Four beats of four bytes fill
        // `data` exactly.
        record.beats = c.beats;
        DecoderRoute<AccessRead> readRoute(decoder);
        DecoderRoute<AccessWrite> writeRoute(decoder);
        const Tx_Result result =
            c.write ? writeRoute.access(0x3010, record) : readRoute.access(0x3010, record);
        EXPECT_EQ(result, Tx_Result::ABORT);
        // An aborted request still counts through all its beats and writes a status for each. The
        // two-beat write has to leave status[2] and status[3] at 0, so the end point may not write
        // past the request's length.
        EXPECT_EQ(record.beatIndex, c.beats);
        for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(status[i], i < c.beats ? Tx_Result::ABORT : 0u) << i;
        // The page's route stays at the aborting end point.
        RequestRecord again = singleBeat(data, 4);
        // Aborting is cached like any other route: the channel holds the page 0x3000..0x3FFF, so
        // the later access to 0x3020 aborts without a new look at the map.
        const AddressRange cached = c.write ? writeRoute.channel->upstream : readRoute.channel->upstream;
        EXPECT_EQ(cached, (AddressRange{0x3000, 0x3FFF}));
        EXPECT_EQ(c.write ? writeRoute.access(0x3020, again) : readRoute.access(0x3020, again),
                  Tx_Result::ABORT);
        // Only one of the two routes is used per case and the other adds 0, so a sum of 1 means
        // that the second access never came back into the decoder.
        EXPECT_EQ(readRoute.entry.calls + writeRoute.entry.calls, 1);
    }
    EXPECT_TRUE(logOf(0).empty());
}

TEST(DecoderLifetime, RoutesEndingAtTheDecoderAreRevokedWithIt) {
    auto decoder = std::make_unique<BusDecoder>("board:decoder");
    DecoderRoute<AccessRead> route(*decoder);
    uint8_t data[4] = {};
    RequestRecord record = singleBeat(data, 4);
    // With nothing mapped the read ends at an end point that belongs to the decoder, leaving the
    // channel terminated there.
    EXPECT_EQ(route.access(0x3010, record), Tx_Result::ABORT);
    ASSERT_EQ(route.channel->chainState(), Channel<AccessRead>::CHAIN_TERMINATED);
    // The route outlives the decoder on purpose. Destroying the decoder has to empty the channel,
    // or the channel would keep leading to an end point that no longer exists. From here the route
    // may only be looked at, since its entry handler refers to the decoder.
    decoder.reset();
    EXPECT_EQ(route.channel->chainState(), Channel<AccessRead>::CHAIN_EMPTY);
    EXPECT_TRUE(route.channel->upstream.empty());
}

// Binds as the decoder's parent and records its messages.
struct DecoderMessages {
    // While this is connected, a fatal report arrives as a message and the access returns. Without
    // a parent the same report ends the process, as the death test shows.
    explicit DecoderMessages(BusDecoder& decoder) {
        loom::bindBehaviour<&DecoderMessages::take>(port.connector.message, this);
        port.connectTo(decoder.findPort("$control"));
    }
    void take(const std::string& text, int severity) { messages.emplace_back(text, severity); }

    loom::LOOMControlProtocol port;
    std::vector<std::pair<std::string, int>> messages;
};

// The report is compared as a whole, line breaks included. It starts with the decoder's
// hierarchical name, in which the colon of "board:decoder" has become a dot.
const char kNotRoutedText[] =
    "board.decoder: received a request that is marked as not being routed based on the address\n"
    "field of the transaction.  However, this component routes based on address.\n"
    "Typically this indicates a topological error where the bus has been connect to somewhere\n"
    "it shouldn't have.\n";

TEST_F(DecoderTest, NotAddressRoutedRequestsAbortWithAFatalReport) {
    // The range holds the address 0x10 used below, so the aborts come from the attributes and not
    // from a gap in the map.
    mapTo(0, 0, 0xFFFFF, 0, 0);
    DecoderMessages parent(decoder);
    TransactionAttributes notRouted;
    notRouted.flags = attr::NOT_ADDRESS_ROUTED;
    TransactionAttributes atomic = notRouted;
    atomic.setAtomicKind(attr::ATOMIC_FAR);
    // The attributes are part of a channel's key, so each one needs its own route. The atomic key
    // is a copy of the first with an atomic kind added, and it has to abort as well.
    for (const TransactionAttributes& key : {notRouted, atomic}) {
        DecoderRoute<AccessWrite> route(decoder, key);
        uint8_t data[4] = {};
        uint8_t status[1] = {};
        RequestRecord record = singleBeat(data, 4, status);
        EXPECT_EQ(route.access(0x10, record), Tx_Result::ABORT);
        EXPECT_EQ(status[0], Tx_Result::ABORT);
    }
    // Two accesses were aborted, yet a single message with severity -2 is expected.
    EXPECT_EQ(parent.messages, (std::vector<std::pair<std::string, int>>{{kNotRoutedText, -2}}));
    EXPECT_TRUE(logOf(0).empty());
}

TEST(DecoderDeathTest, NotAddressRoutedWithoutParentEndsTheProcess) {
    // The block runs in a child process, and the text is a regular expression searched for in that
    // child's standard error. This is why the child's standard output is pointed there first. Only
    // the start of the report is matched.
    EXPECT_DEATH(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO);  // the report goes to standard output
            BusDecoder decoder("board:decoder");
            TransactionAttributes key;
            key.flags = attr::NOT_ADDRESS_ROUTED;
            DecoderRoute<AccessRead> route(decoder, key);
            uint8_t data[4] = {};
            RequestRecord record = singleBeat(data, 4);
            route.access(0, record);
        },
        "FATAL ERROR: board.decoder: received a request that is marked as not being routed");
}

// --- bus-map changes ---

// A 64 KiB range over sixteen repetitions of one 4 KiB window.
class DecoderAliasTest : public DecoderTest {
protected:
    void SetUp() override {
        // 0x10000 bytes of range over a 0x1000-byte window make 16 repetitions, so a change at
        // window offset x shows at 0x10000 + j * 0x1000 + x for j from 0 to 15. Mapping it is
        // announced to `upstream`, which already exists by then; the clear drops that entry.
        alias = mapTo(0, 0x10000, 0x1FFFF, 0, 0xFFF);
        upstream.changes.clear();
    }
    // Calls up from the slave's side, so `address` is a target address as the slave knows it, not
    // one in the decoder's own space.
    void report(uint64_t address, uint64_t size) { slave(0).port.connector.busMapChanged(address, size); }

    DecoderUpstream upstream{decoder};
    loom::Port* alias = nullptr;
};

TEST_F(DecoderAliasTest, WholeWindowChangeIsOneSourceRange) {
    // When the whole window changes, the 16 repetitions touch each other and are announced once as
    // 0x10000..0x1FFFF. A size far beyond the window is cut to it and gives the same result.
    report(0, 0x1000);
    report(0, ~uint64_t{0});
    EXPECT_EQ(upstream.changes, (Changes{{0x10000, 0x10000}, {0x10000, 0x10000}}));
}

TEST_F(DecoderAliasTest, ByteChangeShowsInEveryRepetitionLessShadowedParts) {
    report(0x10, 1);
    Changes expected;
    for (uint64_t j = 0; j < 16; ++j) expected.emplace_back(0x10010 + j * 0x1000, 1);
    EXPECT_EQ(upstream.changes, expected);

    // A later range over repetitions 4 and 5 shadows them; an earlier one
    // shadows nothing.
    decoder.mapRange(0x14000, 0x15FFF, 0, 0);
    upstream.changes.clear();
    // The change runs from 0xFF0 to 0x100F but the window ends at 0xFFF, so 0x10 bytes are left in
    // each repetition. Repetitions 4 and 5 start at 0x14000 and 0x15000, where the later range now
    // answers, and are left out.
    report(0xFF0, 0x20);  // the tail of the window
    expected.clear();
    for (uint64_t j = 0; j < 16; ++j)
        if (j != 4 && j != 5) expected.emplace_back(0x10FF0 + j * 0x1000, 0x10);
    EXPECT_EQ(upstream.changes, expected);
}

TEST_F(DecoderAliasTest, ChangesOutsideTheWindowOrUnheardAreDropped) {
    // The window ends at 0xFFF, so a change that begins at 0x1000 touches nothing in it, and
    // neither does one of size 0.
    report(0x1000, 0x1000);
    report(0x800, 0);
    EXPECT_TRUE(upstream.changes.empty());

    BusDecoder unheard("board:quiet");
    FakeMemory memory;
    unheard.mapRange(0, 0xFFF, 0, 0)->connectTo(&memory.port);
    memory.port.connector.busMapChanged(0, 0x1000);  // nobody above: no effect
}

// Ranges that hold less than a whole number of repetitions of their window:
// each repetition inside the range shows the changed bytes it holds, and
// only those.
TEST(DecoderPartialWindow, ChangesShowOnlyWhereTheRangeHoldsThem) {
    constexpr uint64_t kTopPage = 0xFFFFFFFFFFFFF000;
    struct Case {
        const char* name;
        uint64_t base, top;  // the range, over the 64 KiB window [0, 0xFFFF]
        uint64_t address, size;
        Changes expected;
    };
    // The 1.5-window range is 0x18000 bytes long. Offset 0x100 occurs at 0x100 and 0x10100, while
    // offset 0x8000 would occur again at 0x18000, just past the end, and shows once. In the rows
    // at the top of the space, the start plus 0x8000 wraps round to a low address, which must not
    // be taken for one inside the range.
    const Case cases[] = {
        {"4 KiB range, change past it", 0, 0xFFF, 0x8000, 4, {}},
        {"4 KiB range, change inside", 0, 0xFFF, 0x800, 4, {{0x800, 4}}},
        {"4 KiB range, change across its end", 0, 0xFFF, 0xFFE, 4, {{0xFFE, 2}}},
        {"4 KiB range, whole window", 0, 0xFFF, 0, 0x10000, {{0, 0x1000}}},
        {"1.5 windows, change in the second half", 0, 0x17FFF, 0x8000, 4, {{0x8000, 4}}},
        {"1.5 windows, change in the first half", 0, 0x17FFF, 0x100, 4, {{0x100, 4}, {0x10100, 4}}},
        {"range at the top, change past it", kTopPage, ~uint64_t{0}, 0x8000, 4, {}},
        {"range at the top, change inside", kTopPage, ~uint64_t{0}, 0x10, 4, {{kTopPage + 0x10, 4}}},
    };
    // Enough to show a flood; the mapping is then removed, which ends it.
    constexpr std::size_t kMostExpected = 64;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BusDecoder decoder("board:decoder");
        FakeMemory memory;
        loom::Port* range = decoder.mapRange(c.base, c.top, 0, 0xFFFF);
        range->connectTo(&memory.port);
        DecoderUpstream upstream(decoder);
        // `range` is set to null before unmapRange runs, because the removal announces itself and
        // so re-enters this hook.
        upstream.onChange = [&] {
            if (upstream.changes.size() == kMostExpected) decoder.unmapRange(std::exchange(range, nullptr));
        };
        memory.port.connector.busMapChanged(c.address, c.size);
        EXPECT_EQ(upstream.changes, c.expected);
    }
}

// A window whose last byte is the top address: a change of its last bytes
// shows whole.
TEST(DecoderTopWindow, ChangesAtTheTopOfTheSpaceKeepTheirLastByte) {
    BusDecoder decoder("board:decoder");
    FakeMemory memory;
    // Target top 0 gives the window the range's own 16 bytes, so it ends exactly at the top
    // address.
    decoder.mapRange(0x1000, 0x100F, 0xFFFFFFFFFFFFFFF0, 0)->connectTo(&memory.port);
    DecoderUpstream upstream(decoder);
    // Address plus size is 2^64 here and wraps to 0. An end kept as a saturated sum would lose a
    // byte; the expected sizes 16 and 8 show that none is lost. The second change starts 8 bytes
    // into the window and so shows at 0x1008.
    memory.port.connector.busMapChanged(0xFFFFFFFFFFFFFFF0, 16);
    memory.port.connector.busMapChanged(0xFFFFFFFFFFFFFFF8, 8);
    EXPECT_EQ(upstream.changes, (Changes{{0x1000, 16}, {0x1008, 8}}));
}

TEST_F(DecoderTest, DefaultMappingChangesShowOnlyWhereNoRangeLies) {
    DecoderUpstream upstream(decoder);
    mapTo(0, 0x2000, 0x2FFF, 0, 0);
    decoder.mapDefault()->connectTo(&slave(1).port);
    upstream.changes.clear();
    // The change covers 0x1000..0x3FFF. Its middle page belongs to the range and never reaches the
    // default, so two pieces are announced, one on each side.
    slave(1).port.connector.busMapChanged(0x1000, 0x3000);
    EXPECT_EQ(upstream.changes, (Changes{{0x1000, 0x1000}, {0x3000, 0x1000}}));
}

TEST_F(DecoderAliasTest, UnmappingDuringAnAnnouncementLeavesAnEmptySlotUntilItReturns) {
    loom::Port* middle = mapTo(1, 0x40000, 0x40FFF, 0, 0);
    mapTo(2, 0x50000, 0x50FFF, 0, 0);
    upstream.changes.clear();
    std::vector<BusDecoder::BusMapping*> seen;
    upstream.onChange = [&] {
        if (middle != nullptr) {
            // Sixteen announcements are due, and this runs inside the first. The list still has
            // three slots afterwards, with null in the middle, so the other mappings keep their
            // indexes while the decoder is announcing. A caller that walks the list from a hook
            // has to expect null entries.
            decoder.unmapRange(std::exchange(middle, nullptr));
            for (std::size_t i = 0; i < decoder.mappingCount(); ++i) seen.push_back(decoder.mappingAt(i));
        }
    };
    report(0x10, 1);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[1], nullptr);
    EXPECT_EQ(upstream.changes.size(), 17u);  // the unmapping's own announcement among them
    // Once the outer call has returned the empty slot is gone, and the third mapping has moved up
    // to index 1.
    ASSERT_EQ(decoder.mappingCount(), 2u);
    EXPECT_EQ(decoder.mappingAt(0)->start, 0x10000u);
    EXPECT_EQ(decoder.mappingAt(1)->start, 0x50000u);
}

TEST_F(DecoderAliasTest, MappingUnmappedByItsOwnAnnouncementStopsAnnouncing) {
    upstream.onChange = [&] {
        if (alias != nullptr) decoder.unmapRange(std::exchange(alias, nullptr));
    };
    report(0x10, 1);
    // The first repetition is announced, then the removal of the whole range. The other 15
    // repetitions stay silent because their mapping no longer exists.
    EXPECT_EQ(upstream.changes, (Changes{{0x10010, 1}, {0x10000, 0x10000}}));
    EXPECT_EQ(decoder.mappingCount(), 0u);
}

// The first announcement unmaps the changed range and maps another: the
// range announces no more, whether a later range splits it into passes or
// the new one takes its slot.
TEST(DecoderOwnAnnouncement, AnUnmappedRangeStaysSilentAfterTheMapChangesAgain) {
    struct Range {
        uint64_t base, top, targetTop;
    };
    struct Case {
        const char* name;
        std::vector<Range> ranges;  // the first one's slave reports the change
        Change change;
        Changes expected;  // after the first: the unmapping's, then the new range's
    };
    // In the split case the change covers the whole first range, and the later range cuts it into
    // 0x1000..0x1FFF and 0x3000..0x4FFF. Only the first piece may appear. In the other case the
    // new range can take the freed slot, so finding a mapping at that index is no proof that it is
    // the one that changed.
    const Case cases[] = {
        {"split by a later range",
         {{0x1000, 0x4FFF, 0}, {0x2000, 0x2FFF, 0}},
         {0, 0x4000},
         {{0x1000, 0x1000}, {0x1000, 0x4000}, {0x80000, 0x1000}}},
        {"slot taken by the new range",
         {{0x10000, 0x1FFFF, 0xFFF}},
         {0x10, 1},
         {{0x10010, 1}, {0x10000, 0x10000}, {0x80000, 0x1000}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BusDecoder decoder("board:decoder");
        FakeMemory memory;
        std::vector<loom::Port*> ports;
        for (const Range& r : c.ranges) ports.push_back(decoder.mapRange(r.base, r.top, 0, r.targetTop));
        ports.front()->connectTo(&memory.port);
        DecoderUpstream upstream(decoder);
        bool first = true;
        // Both calls below announce and so re-enter this hook. Clearing `first` before them keeps
        // the map from being changed more than once.
        upstream.onChange = [&] {
            if (!std::exchange(first, false)) return;
            decoder.unmapRange(ports.front());
            decoder.mapRange(0x80000, 0x80FFF, 0, 0);
        };
        memory.port.connector.busMapChanged(c.change.first, c.change.second);
        EXPECT_EQ(upstream.changes, c.expected);
    }
}

// --- discovery and the calls that pass the decoder ---

struct NullDownstreamVisitor : DVM::DownstreamVisitor {
    void visit(DVMNode*, uint32_t) override {}
    const std::string& getName() const override { return name; }
    std::string name = "visitor";
};

// A slave port that logs its name when DVM discovery reaches it.
struct DvmChild {
    // With `listens` false the discovery behaviour stays unbound, as on a slave that takes no part
    // in DVM.
    DvmChild(std::string childName, std::vector<std::string>& reached, bool listens)
        : name(std::move(childName)), log(reached) {
        if (listens)
            loom::bindBehaviour<&DvmChild::discover>(port.connector.discoverDownstreamChildDVMNodes, this);
    }
    void discover(DVM::DownstreamVisitor*) { log.push_back(name); }

    Bus port{false};
    std::string name;
    std::vector<std::string>& log;
};

TEST_F(DecoderTest, DvmDiscoveryReachesEveryMappingAndUpstreamCallsPassThrough) {
    DecoderUpstream upstream(decoder);
    std::vector<std::string> reached;
    DvmChild first("first", reached, true), second("second", reached, true), deaf("deaf", reached, false),
        fallback("default", reached, true);
    decoder.mapDefault()->connectTo(&fallback.port);
    for (DvmChild* child : {&first, &second, &deaf})
        decoder.mapRange(0x1000, 0x1FFF, 0, 0)->connectTo(&child->port);
    NullDownstreamVisitor visitor;
    upstream.port.connector.discoverDownstreamChildDVMNodes(&visitor);
    // The ranges share the same addresses, yet each listening one is reached: discovery follows
    // the mappings and not the priority used for routing. The default comes last although it was
    // mapped first, and the child with no behaviour is passed over.
    EXPECT_EQ(reached, (std::vector<std::string>{"first", "second", "default"}));

    // Calls towards the master come from a range, from the default and from the child that does
    // not listen, and all end at the one upstream port. The null visitor serves because the
    // recording side never looks at it.
    ACE::SnoopRequest snoop;
    second.port.connector.aceSnoopRequest(&snoop);
    fallback.port.connector.debugACESnoopRequest(&snoop);
    deaf.port.connector.discoverUpstreamParentDVMNodes(nullptr);
    EXPECT_EQ(upstream.calls, (std::vector<std::string>{"snoop", "debugSnoop", "parents"}));
}

TEST(DecoderDiscovery, AnswerFillsTheLinksOfEveryRange) {
    // The bus map is shared by the whole process. It is reset before and after, and the inner
    // scope destroys the components first, so that no node of this test is left for the next one.
    BusMapSingleton::resetForTests();
    {
        FakeMemory low(0x1000, "board.low");
        FakeMemory high(0x1000, "board.high");
        BusDecoder decoder("board:decoder");
        bus_topology_test::FakeMaster master("board.cpu");
        master.port.connectTo(&decoder.slavePort());
        decoder.mapRange(0x1000, 0x1FFF, 0, 0)->connectTo(&low.port);
        decoder.mapRange(0x8000, 0x8FFF, 0x100, 0)->connectTo(&high.port);
        // This shares a slave with the second range but adds no link: the node below counts two
        // ports and two links, those of the ranges.
        decoder.mapDefault()->connectTo(&high.port);
        master.handleEvent(BusEvent::Discover, "");

        DecoderBusNode& node = decoder.node();
        EXPECT_STREQ(node.getName(), "board.decoder");
        EXPECT_EQ(node.ports, 2u);
        ASSERT_EQ(node.numDownstreamLinks(), 2u);
        EXPECT_EQ(node.downstreamNode(0), &low.node);
        const BusLink& second = *node.downstreamLink(1);
        EXPECT_EQ(second.to, &high.node);
        EXPECT_EQ(second.rangeStart, 0x8000u);
        // The end of a link is exclusive: the range's top 0x8FFF becomes 0x9000.
        EXPECT_EQ(second.rangeEnd, 0x9000u);
        EXPECT_EQ(second.downstreamBase, 0x100u);
        EXPECT_EQ(master.link->to, &node);
    }
    BusMapSingleton::resetForTests();
}

// --- the transaction behaviours and the factory ---

TEST_F(DecoderTest, TransactionsTakeTheRoutedPath) {
    mapTo(0, 0x400000, 0x7FFFFF, 0, 0x3FFFFF);
    // The window starts at target 0, so the slave's byte 0x20 is what a master reads at 0x400020.
    std::memcpy(slave(0).bytes(0x20), "\x11\x22\x33\x44", 4);
    uint8_t data[4] = {};
    RequestRecord record = singleBeat(data, 4);
    EXPECT_EQ(decoder.slavePort().connector.read(ReadTransaction(0x400020, &record, nullptr)), Tx_Result::OK);
    EXPECT_EQ(std::memcmp(data, "\x11\x22\x33\x44", 4), 0);
    RequestRecord write = singleBeat(data, 4);
    // The debug write takes the same translated path as an ordinary access: 0x400040 reaches byte
    // 0x40 of the slave.
    EXPECT_EQ(decoder.slavePort().connector.debugWrite(WriteTransaction(0x400040, &write, nullptr)),
              Tx_Result::OK);
    EXPECT_EQ(std::memcmp(slave(0).bytes(0x40), "\x11\x22\x33\x44", 4), 0);
    // The second read of the page takes the route the first one cached.
    RequestRecord again = singleBeat(data, 4);
    EXPECT_EQ(decoder.slavePort().connector.read(ReadTransaction(0x400024, &again, nullptr)), Tx_Result::OK);
    // The first read and the write each come through the slave's port once to set up their own
    // route. The second read goes straight to the end point, which makes two port calls for three
    // accesses.
    EXPECT_EQ(slave(0).portCalls, 2);
    EXPECT_EQ(slave(0).endPointCalls, 3);
    RequestRecord outside = singleBeat(data, 4);
    EXPECT_EQ(decoder.slavePort().connector.read(ReadTransaction(0x10, &outside, nullptr)), Tx_Result::ABORT);
}

TEST(DecoderFactory, InstantiatesADecoderThatTheGeneratedPortBuilds) {
    BusDecoderFactory* factory = createBusDecoderFactory();
    std::unique_ptr<loom::ComponentBase> component(factory->instantiate("top:cpu_busdecoder", nullptr, {}));
    // The component does not depend on the factory, which can be released as soon as it has built
    // one.
    factory->release();
    // The cast to a reference throws if the factory built another type, which fails the test here
    // and not at a later use.
    auto& decoder = dynamic_cast<BusDecoder&>(*component);
    EXPECT_EQ(decoder.getHierarchicalName(), "top.cpu_busdecoder");

    ZRK_TQB2_Tessel_Z44_UVO_NMS::Builtin__AddressablePortProtocol_45 control;
    // The port found by this name carries the mapping calls: the connected protocol asks for
    // ranges through its connector and does not need to know the decoder's type.
    ASSERT_TRUE(control.connectTo(decoder.findPort("qfxbus_m_range")));
    loom::Port* port = control.connector.mapRange(0x1000, 0x1FFF, 0x1000, 0x1FFF);
    // Disconnecting ends access to the mapping calls but removes no range. That takes an explicit
    // unmapRange.
    control.disconnectFrom(decoder.findPort("qfxbus_m_range"));
    ASSERT_EQ(decoder.mappingCount(), 1u);  // the window stays
    // The port handed out through the protocol is the mapping object in the decoder's list, not a
    // wrapper around it.
    EXPECT_EQ(decoder.mappingAt(0), port);
    EXPECT_NE(decoder.findPort("qfxbus_s"), nullptr);
}

}  // namespace
}  // namespace qfx::testing
