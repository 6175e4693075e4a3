// The slave's decision maps and storage map: assignments, merging of equal
// neighbours, the latencies a continued range keeps, and lookups.
#include <gtest/gtest.h>

#include <tuple>
#include <utility>
#include <vector>

#include "bus/records/slave_types.h"
#include "bus/slave/access_maps.h"

namespace access_maps_test {
namespace {

using qfx::DecisionMap;
using qfx::StorageMap;
using qfx::StorageRegion;

constexpr uint64_t kTop = UINT64_MAX;
constexpr uint32_t kData = qfx::DO_DATA_ACCESS;
constexpr uint32_t kDevice = qfx::DO_DOWNSTREAM_BUS_ACCESS;
constexpr uint32_t kAbort = qfx::ABORT_DATA_ACCESS;

// The range includes its last byte, so a range can reach kTop; an exclusive end would need a value
// that does not fit in 64 bits.
struct Assign {
    uint64_t first, last;
    uint32_t mode;
};
using Decisions = std::vector<std::pair<uint64_t, uint32_t>>;

// Each pair is a start address and the mode that holds from there up to the next start, or to the
// top of the space for the last pair.
Decisions entriesOf(const DecisionMap& map) {
    return Decisions(map.entries().begin(), map.entries().end());
}

// The three ranges of a slave after setAccess(0x1000, 0x3000, 2, DO_DATA_ACCESS).
const std::vector<Assign> kDataWindow = {{0x1000, 0x2FFF, kData}};

struct DecisionCase {
    const char* name;
    std::vector<Assign> before;
    Assign assign;
    Decisions expected;
};

TEST(DecisionMapTest, AssignLeavesMergedEntries) {
    const Decisions window = {{0, kDevice}, {0x1000, kData}, {0x3000, kDevice}};
    // In each expected list the first entry starts at 0 and neighbours differ in mode. In the case
    // covering several entries, the starts at 0x1800 and 0x2000 disappear, and 0x2800 resumes
    // kData because that mode held there before. A range ending at kTop gets no resuming entry,
    // since last + 1 would wrap to 0, whereas one ending at kTop - 1 still needs an entry at kTop.
    // A first address above the last means an empty range.
    const DecisionCase cases[] = {
        {"range inside one entry splits it in three", {}, {0x1000, 0x2FFF, kData}, window},
        {"same assignment again changes nothing", kDataWindow, {0x1000, 0x2FFF, kData}, window},
        {"whole space", kDataWindow, {0, kTop, kAbort}, {{0, kAbort}}},
        {"range to the top", {}, {0x1000, kTop, kData}, {{0, kDevice}, {0x1000, kData}}},
        {"merges with both neighbours", kDataWindow, {0x1000, 0x2FFF, kDevice}, {{0, kDevice}}},
        {"merges with the predecessor",
         kDataWindow,
         {0x3000, 0x3FFF, kData},
         {{0, kDevice}, {0x1000, kData}, {0x4000, kDevice}}},
        {"merges with the successor",
         kDataWindow,
         {0x800, 0xFFF, kData},
         {{0, kDevice}, {0x800, kData}, {0x3000, kDevice}}},
        {"covers several entries",
         {{0x1000, 0x2FFF, kData}, {0x1800, 0x1FFF, kAbort}},
         {0x1400, 0x27FF, kAbort},
         {{0, kDevice}, {0x1000, kData}, {0x1400, kAbort}, {0x2800, kData}, {0x3000, kDevice}}},
        {"entry at 0 takes the mode", kDataWindow, {0, 0xFFF, kData}, {{0, kData}, {0x3000, kDevice}}},
        {"entry at 0 with an equal range above", kDataWindow, {0, 0x2FFF, kDevice}, {{0, kDevice}}},
        {"empty range changes nothing", kDataWindow, {0x2000, 0x1FFF, kAbort}, window},
        {"last byte of the space", {}, {kTop, kTop, kAbort}, {{0, kDevice}, {kTop, kAbort}}},
        {"byte below the last",
         {},
         {kTop - 1, kTop - 1, kAbort},
         {{0, kDevice}, {kTop - 1, kAbort}, {kTop, kDevice}}},
        {"values above the three modes are kept",
         {},
         {0x10, 0x1F, 15},
         {{0, kDevice}, {0x10, 15}, {0x20, kDevice}}},
    };
    for (const DecisionCase& c : cases) {
        SCOPED_TRACE(c.name);
        DecisionMap map(kDevice);
        // The earlier assignments run in list order, so a later one overrides an earlier one where
        // they overlap.
        for (const Assign& a : c.before) map.assign(a.first, a.last, a.mode);
        map.assign(c.assign.first, c.assign.last, c.assign.mode);
        EXPECT_EQ(entriesOf(map), c.expected);
    }
}

TEST(DecisionMapTest, LookupsAtEntryBoundaries) {
    DecisionMap map(kDevice);
    map.assign(0x1000, 0x2FFF, kData);

    // The covering entry is the one with the greatest start not above the address: 0x2FFF still
    // belongs to 0x1000, while 0x3000 belongs to itself.
    const std::pair<uint64_t, uint64_t> covering[] = {
        {0, 0}, {0xFFF, 0}, {0x1000, 0x1000}, {0x2FFF, 0x1000}, {0x3000, 0x3000}, {kTop, 0x3000},
    };
    for (const auto& [address, start] : covering) {
        EXPECT_EQ(map.covering(address)->first, start) << std::hex << address;
    }

    struct Within {
        uint64_t lo, hi;
        bool expected;
    };
    // A boundary counts when an entry starts above lo and at or below hi. An entry starting
    // exactly at lo splits nothing, so 0x1000..0x2FFF is false, while 0..0x1000 is true because
    // its last byte already has another mode.
    const Within within[] = {
        {0, 0xFFF, false},     {0, 0x1000, true},    {0x1000, 0x2FFF, false},
        {0xFFF, 0xFFF, false}, {0x2FFF, kTop, true}, {0x3000, kTop, false},
    };
    for (const Within& w : within) {
        EXPECT_EQ(map.boundaryWithin(w.lo, w.hi), w.expected) << std::hex << w.lo << ".." << w.hi;
    }
}

TEST(DecisionMapTest, GranularityFollowsTheEntriesInsideThePage) {
    struct Case {
        const char* name;
        std::vector<Assign> assigns;
        uint64_t page;
        uint32_t shift;
    };
    // The shift is the number of trailing zero bits in the least aligned start inside the page, at
    // most 12. In the finest-start case the range 0x1400..0x1403 creates starts at 0x1400 and
    // 0x1404; the latter is aligned to 4 bytes, giving 2 although 0x1800 would allow 11. Entries
    // starting outside the page do not count, so 0x801 leaves the next page at 11, which comes
    // from 0x1800.
    const Case cases[] = {
        {"no entry", {}, 0x1000, 12},
        {"entry at the page base", {{0x2000, kTop, kData}}, 0x2000, 12},
        {"halves", {{0x1800, kTop, kData}}, 0x1000, 11},
        {"finest start decides", {{0x1400, 0x1403, kData}, {0x1800, kTop, kAbort}}, 0x1000, 2},
        {"covering entry starts unaligned below the page", {{0x801, 0x17FF, kData}}, 0x1000, 11},
        {"entry in the next page", {{0x2010, kTop, kData}}, 0x1000, 12},
        {"last page of the space", {{kTop, kTop, kAbort}}, kTop - 0xFFF, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DecisionMap map(kDevice);
        for (const Assign& a : c.assigns) map.assign(a.first, a.last, a.mode);
        EXPECT_EQ(map.granularity(c.page), c.shift);
    }
}

// Unlike the last byte in Assign, the limit is exclusive, and 0 stands for the end of the 64-bit
// space.
struct Provide {
    uint64_t base, limit;
    StorageRegion region;
};
using Storage = std::vector<std::tuple<uint64_t, int32_t, int64_t, uint64_t, uint64_t>>;

// Flattens the regions into tuples, which compare and print without operators on StorageRegion. A
// field left out here would go unchecked in the cases below.
Storage entriesOf(const StorageMap& map) {
    Storage out;
    for (const auto& [start, r] : map.entries()) {
        out.emplace_back(start, r.kind, r.offset, r.readLatency, r.writeLatency);
    }
    return out;
}

TEST(StorageMapTest, AssignBelowLimitMergesOnKindAndOffset) {
    constexpr int64_t p = 0x70000000;  // host address of a provided buffer at slave address 0
    const StorageRegion none{};
    // The offset stays the same along a contiguous buffer, so a second piece that continues the
    // first carries the same p and counts as the same storage.
    const StorageRegion readP{1, p, 0, 0};
    const StorageRegion ram{3, 0x100, 4, 5};
    struct Case {
        const char* name;
        std::vector<Provide> steps;
        Storage expected;
    };
    // Neighbours merge when kind and offset agree; latencies take no part in that. A range
    // continuing its predecessor therefore loses its own latencies: the 7 given at 0x1000 gives
    // way to the 0 of the entry at 0. The same storage assigned at an entry's own start does
    // replace them, as 4 and 5 become 9 and 9. When a range is cut out of an entry, the part above
    // the limit restarts with the old region and its old latencies.
    const Case cases[] = {
        {"continuation keeps the predecessor's latencies",
         {{0, 0x1000, readP}, {0x1000, 0x2000, {1, p, 7, 0}}},
         {{0, 1, p, 0, 0}, {0x2000, 0, 0, 0, 0}}},
        {"limit 0 reaches the end of the 64-bit space",
         {{0x1000, 0, ram}},
         {{0, 0, 0, 0, 0}, {0x1000, 3, 0x100, 4, 5}}},
        {"whole space from 0 with limit 0", {{0x1000, 0, ram}, {0, 0, readP}}, {{0, 1, p, 0, 0}}},
        {"the part above keeps its latencies",
         {{0x1000, 0, ram}, {0x1000, 0x2000, readP}},
         {{0, 0, 0, 0, 0}, {0x1000, 1, p, 0, 0}, {0x2000, 3, 0x100, 4, 5}}},
        {"new latencies at an entry's own start",
         {{0x1000, 0, ram}, {0x1000, 0, {3, 0x100, 9, 9}}},
         {{0, 0, 0, 0, 0}, {0x1000, 3, 0x100, 9, 9}}},
        {"same storage inside an entry keeps its latencies",
         {{0x1000, 0, ram}, {0x1800, 0x1900, {3, 0x100, 9, 9}}},
         {{0, 0, 0, 0, 0}, {0x1000, 3, 0x100, 4, 5}}},
        {"same kind at another offset is new storage",
         {{0x1000, 0, ram}, {0x1800, 0x1900, {3, 0x200, 0, 0}}},
         {{0, 0, 0, 0, 0}, {0x1000, 3, 0x100, 4, 5}, {0x1800, 3, 0x200, 0, 0}, {0x1900, 3, 0x100, 4, 5}}},
        {"withdrawn storage merges with the unprovided predecessor",
         {{0x1000, 0, ram}, {0x1000, 0x2000, none}},
         {{0, 0, 0, 0, 0}, {0x2000, 3, 0x100, 4, 5}}},
        {"limit at or below base changes nothing",
         {{0x1000, 0x1000, ram}, {0x2000, 0x1000, ram}},
         {{0, 0, 0, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new map is one entry at 0 with kind 0 and zero latencies, which is why the rejected
        // ranges in the last case leave exactly that.
        StorageMap map;
        for (const Provide& s : c.steps) map.assignBelow(s.base, s.limit, s.region);
        EXPECT_EQ(entriesOf(map), c.expected);
    }
}

}  // namespace
}  // namespace access_maps_test
