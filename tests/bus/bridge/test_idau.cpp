// The attribution unit: its parameter records, the regions it loads, the
// lookups that fill holes with gap records, reads of records and writes
// that replace part of the table.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bus/bridge/idau_factory.h"
#include "debug/core/qedi_target_records.h"
#include "framework/connect/behaviour_binding.h"
#include "framework/protocol/loom_control_protocol.h"
#include "tests/bus/interconnect/bus_mapper_route.h"

namespace qfx::testing {
namespace {

using Unit = IDAU<256>;
// Held as uint64_t so that they combine with a region's number: the attributes of a loaded region
// carry its place in the parameter list in the low bits, as in 1 | kValid | kNS for the second
// region.
constexpr uint64_t kNS = IDAURegion::NON_SECURE;
constexpr uint64_t kNSC = IDAURegion::NON_SECURE_CALLABLE;
constexpr uint64_t kValid = IDAURegion::VALID;
constexpr uint64_t kExempt = IDAURegion::EXEMPT;

struct RegionParams {
    uint64_t base, limit;
    bool enable, nsc, exempt;
};

// A count left at its default, all ones, stands for the number of regions given; another value
// goes into NUM_IDAU_REGION as it is, so a test can announce 300 regions and pass 256.
loom::Params regionParams(const std::vector<RegionParams>& regions, uint64_t count = ~uint64_t{0}) {
    loom::Params params{{"NUM_IDAU_REGION", std::to_string(count == ~uint64_t{0} ? regions.size() : count)}};
    for (std::size_t j = 0; j < regions.size(); ++j) {
        const std::string prefix = "IDAU_REGION" + std::to_string(j);
        params[prefix + ".BADDR"] = std::to_string(regions[j].base);
        params[prefix + ".LADDR"] = std::to_string(regions[j].limit);
        params[prefix + ".ENABLE"] = regions[j].enable ? "1" : "0";
        // NSC is spelled true or false while the other two flags use 1 and 0, so the unit has to
        // understand both spellings.
        params[prefix + ".NSC"] = regions[j].nsc ? "true" : "false";
        params[prefix + ".EXEMPT"] = regions[j].exempt ? "1" : "0";
    }
    return params;
}

std::unique_ptr<Unit> makeUnit(const loom::Params& params) {
    return std::make_unique<Unit>("top:idau", nullptr, buildIDAUParameterList(), params);
}

// A read or write of `beats` beats of 4 bytes straight into the device side.
Tx_Result readRecord(Unit& unit, uint64_t address, uint8_t* data, uint32_t beats,
                     RequestRecord* out = nullptr) {
    RequestRecord record = fourByteRecord(data);
    record.beats = beats;
    const Tx_Result result = unit.readRegionRecord(ReadTransaction(address, &record, nullptr));
    // The unit writes its grant, storage pointer and beat index into the record it is given, so
    // the copy for the caller is taken after the call.
    if (out != nullptr) *out = record;
    return result;
}

// A record is four 64-bit fields, 32 bytes, hence 8 beats of 4; fewer beats make an incomplete
// write. The address stays 0 because the range to replace comes from the record's own base and
// limit.
Tx_Result writeRecord(Unit& unit, const IDAURegion& region, uint32_t beats = 8) {
    uint8_t bytes[32];
    std::memcpy(bytes, &region, 32);
    RequestRecord record = fourByteRecord(bytes);
    record.beats = beats;
    return unit.writeRegionRecord(WriteTransaction(0, &record, nullptr));
}

IDAURegion region(uint64_t base, uint64_t limit, uint64_t attributes = 0) {
    IDAURegion r;
    r.base = base;
    r.limit = limit;
    r.attributes = attributes;
    return r;
}

void expectRegion(const IDAURegion& found, uint64_t base, uint64_t limit, uint64_t attributes) {
    EXPECT_EQ(found.base, base);
    EXPECT_EQ(found.limit, limit);
    EXPECT_EQ(found.attributes, attributes);
    EXPECT_EQ(found.reserved, 0u);
}

TEST(IDAUFactory, ParameterRecords) {
    const loom::ComponentInstanceInfo& entry = getIDAUFactoryInfo();
    EXPECT_EQ(&entry, &getIDAUFactoryInfo());
    EXPECT_STREQ(entry.targetInfo->targetName, "IDAU");
    EXPECT_STREQ(entry.targetInfo->description, "IDAU Component");
    EXPECT_STREQ(entry.targetInfo->classification, "Bus");
    // One count parameter and five for each of 256 regions: 1 + 256 * 5 = 1281. Region r starts at
    // index 1 + 5r, in the order ENABLE, NSC, EXEMPT, BADDR, LADDR, so the limit of region 255 is
    // at 1 + 1275 + 4 = 1280. Ids run one ahead of the index.
    ASSERT_EQ(entry.parameterCount, 1281u);
    struct Row {
        uint32_t index;
        const char* name;
        uint32_t type;
        int64_t max;
        const char* description;
    };
    const Row rows[] = {
        {0, "NUM_IDAU_REGION", quorix::QEDI_PARAM_INT, 256, "Number of IDAU regions"},
        {1, "IDAU_REGION0.ENABLE", quorix::QEDI_PARAM_BOOL, 1,
         "Controls if region 0 is S or NS, only valid when NSC=0. If NSC=1 this parameter is ignored. 1 = "
         "region "
         "is NS, 0 = region is S (absent if LADDR=0)"},
        {2, "IDAU_REGION0.NSC", quorix::QEDI_PARAM_BOOL, 1,
         "Controls if region 0 is NSC. 1 = IDAU region is NSC, 0 = ENABLE parameter determines if S or NS."},
        {3, "IDAU_REGION0.EXEMPT", quorix::QEDI_PARAM_BOOL, 1, "Mark IDAU region0 as exempt"},
        {4, "IDAU_REGION0.BADDR", quorix::QEDI_PARAM_INT, 0xFFFFFFFF, "Base address of IDAU region0"},
        {5, "IDAU_REGION0.LADDR", quorix::QEDI_PARAM_INT, 0xFFFFFFFF, "Limit address of IDAU region0"},
        {1278, "IDAU_REGION255.EXEMPT", quorix::QEDI_PARAM_BOOL, 1, "Mark IDAU region255 as exempt"},
        {1280, "IDAU_REGION255.LADDR", quorix::QEDI_PARAM_INT, 0xFFFFFFFF, "Limit address of IDAU region255"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const quorix::QEDIParameterInfo_t& info = entry.parameterInfos[row.index];
        EXPECT_EQ(info.id, row.index + 1);
        EXPECT_STREQ(info.name, row.name);
        EXPECT_EQ(info.dataType, row.type);
        EXPECT_EQ(info.minValue, 0);
        EXPECT_EQ(info.maxValue, row.max);
        EXPECT_EQ(info.defaultValue, 0);
        EXPECT_STREQ(info.defaultString, "");
        EXPECT_STREQ(info.description, row.description);
        EXPECT_EQ(idauParameterName(row.index), row.name);
    }
    IDAUFactory<256>* factory = createIDAUFactory();
    EXPECT_EQ(factory->getEntry(0)->parameterInfos, entry.parameterInfos);
    std::unique_ptr<loom::ComponentBase> unit(factory->instantiate("top:idau", nullptr, {}));
    factory->release();
    EXPECT_NE(unit->findPort("qfxbus_s"), nullptr);
    EXPECT_NE(unit->findPort("invalidate_region"), nullptr);
}

// The factory's units find their parameters by the naming rule, without the records.
TEST(IDAUFactory, UnitsLoadTheirRegionsByTheParameterNames) {
    IDAUFactory<256>* factory = createIDAUFactory();
    const loom::Params params = regionParams(
        {{0x10000000, 0x1FFFFFFF, true, false, false}, {0x20000000, 0x2FFFFFFF, false, true, true}});
    std::unique_ptr<loom::ComponentBase> made(factory->instantiate("top:idau", nullptr, params));
    factory->release();
    const std::deque<IDAURegion>& regions = dynamic_cast<Unit&>(*made).regions();
    ASSERT_EQ(regions.size(), 2u);
    expectRegion(regions[0], 0x10000000, 0x1FFFFFFF, 0 | kValid | kNS);
    expectRegion(regions[1], 0x20000000, 0x2FFFFFFF, 1 | kValid | kNSC | kExempt);
}

// A lookup takes the first record in table order that holds the address. Where none does, it
// appends a gap record with attributes 0 that reaches from just above the nearest limit below the
// address to just under the nearest base above it.
TEST(IDAU, LoadedRegionsAndLookups) {
    struct Case {
        const char* what;
        std::vector<RegionParams> regions;
        uint64_t address;
        uint64_t base, limit, attributes;
    };
    // Bounds grow outwards to 32-byte blocks, so 0x10000005 to 0x1FFFFFF0 becomes 0x10000000 to
    // 0x1FFFFFFF, and a limit of 0 becomes 0x1F but leaves the valid bit off. The inverted region
    // turns into base 0x2000 and limit 0x101F: it holds no address, yet its ends still bound the
    // gap around 0x1800, from 0x1020 to 0x1FFF.
    const Case cases[] = {
        {"no regions: the gap of the 32-bit space", {}, 0x1234, 0, 0xFFFFFFFF, 0},
        {"blocks rounded out",
         {{0x10000005, 0x1FFFFFF0, true, false, false}},
         0x10000000,
         0x10000000,
         0x1FFFFFFF,
         kValid | kNS},
        {"limit 0: not valid, still the first block", {{0, 0, true, false, false}}, 0x1F, 0, 0x1F, kNS},
        {"NSC wins over ENABLE",
         {{0x1000, 0x1FFF, true, true, true}},
         0x1000,
         0x1000,
         0x1FFF,
         kValid | kNSC | kExempt},
        {"the earlier of two overlapping regions",
         {{0x1000, 0x2FFF, false, false, false}, {0x2000, 0x3FFF, true, false, false}},
         0x2800,
         0x1000,
         0x2FFF,
         kValid},
        {"the later where only it matches",
         {{0x1000, 0x2FFF, false, false, false}, {0x2000, 0x3FFF, true, false, false}},
         0x3000,
         0x2000,
         0x3FFF,
         1 | kValid | kNS},
        {"a gap between two regions",
         {{0, 0x0FFFFFFF, true, false, false}, {0x20000000, 0x2FFFFFFF, true, false, false}},
         0x18000000,
         0x10000000,
         0x1FFFFFFF,
         0},
        {"an inverted region matches nothing",
         {{0x2000, 0x1000, true, false, false}},
         0x1800,
         0x1020,
         0x1FFF,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto unit = makeUnit(regionParams(c.regions));
        const std::size_t loaded = unit->regions().size();
        EXPECT_EQ(loaded, c.regions.size());
        expectRegion(unit->findRegion(c.address), c.base, c.limit, c.attributes);
        // The repeat must land on the gap record that the first lookup appended; one more record
        // than loaded is the most that may exist.
        unit->findRegion(c.address);  // found again, not made again
        EXPECT_LE(unit->regions().size(), loaded + 1);
    }
}

TEST(IDAU, ThePlatformRegionsAtTheirFirstAndLastBlocks) {
    struct Row {
        uint64_t base, limit;
        bool enable, exempt;
    };
    const Row rows[] = {{0x00000000, 0x0FFFFFFF, true, false}, {0x10000000, 0x1FFFFFFF, false, false},
                        {0x20000000, 0x2FFFFFFF, true, false}, {0x30000000, 0x3FFFFFFF, false, false},
                        {0x40000000, 0x4FFFFFFF, true, false}, {0x50000000, 0x5FFFFFFF, false, false},
                        {0x60000000, 0x6FFFFFFF, true, false}, {0x70000000, 0x7FFFFFFF, false, false},
                        {0x80000000, 0x8FFFFFFF, true, false}, {0x90000000, 0x9FFFFFFF, false, false},
                        {0xA0000000, 0xAFFFFFFF, true, false}, {0xB0000000, 0xBFFFFFFF, false, false},
                        {0xC0000000, 0xCFFFFFFF, true, false}, {0xD0000000, 0xDFFFFFFF, false, false},
                        {0xE0000000, 0xE00FFFFF, true, true},  {0xE0100000, 0xEFFFFFFF, true, false},
                        {0xF0000000, 0xF00FFFFF, true, true},  {0xF0100000, 0xFFFFFFFF, false, false}};
    std::vector<RegionParams> regions;
    for (const Row& row : rows) regions.push_back({row.base, row.limit, row.enable, false, row.exempt});
    auto unit = makeUnit(regionParams(regions));
    for (uint64_t j = 0; j < std::size(rows); ++j) {
        const uint64_t attributes = j | kValid | (rows[j].enable ? kNS : 0) | (rows[j].exempt ? kExempt : 0);
        // The last block of a region starts 31 below its limit, as 0x0FFFFFE0 does for 0x0FFFFFFF.
        // Starting there, 8 beats read one whole record without running into the next region.
        for (uint64_t address : {rows[j].base, rows[j].limit - 31}) {
            SCOPED_TRACE(::testing::Message() << std::hex << address);
            uint8_t bytes[32];
            ASSERT_EQ(readRecord(*unit, address, bytes, 8), Tx_Result::OK);
            IDAURegion read;
            std::memcpy(&read, bytes, 32);
            expectRegion(read, rows[j].base, rows[j].limit, attributes);
        }
    }
    EXPECT_EQ(unit->regions().size(), 18u);  // no gap needed
}

TEST(IDAU, ReadsCopyPartsOfRecordsAndGrantTheBlock) {
    auto unit =
        makeUnit(regionParams({{0x1000, 0x101F, true, false, false}, {0x1020, 0x1FFF, false, false, false}}));
    uint8_t four[4];
    RequestRecord record;
    // The offset within the block selects the offset within the record: 0x1008 is 8 bytes into its
    // block, where limit starts, and one beat fetches the first four of its bytes.
    ASSERT_EQ(readRecord(*unit, 0x1008, four, 1, &record), Tx_Result::OK);
    uint32_t low;
    std::memcpy(&low, four, 4);
    EXPECT_EQ(low, 0x101Fu);  // the low half of the limit
    EXPECT_EQ(record.granted, (AddressRange{0x1000, 0x101F}));
    // The storage pointer leads to the record in the table itself, so direct reads see it without
    // a copy.
    EXPECT_EQ(record.readStorage, reinterpret_cast<const uint8_t*>(&unit->regions()[0]));
    EXPECT_EQ(record.beatIndex, 1u);

    // Sixteen beats span two blocks, and the record is chosen afresh at the block border. From
    // 0x1FC0 both blocks lie in the second region, so its record comes twice; from 0x1000 the
    // border at 0x1020 changes the region.
    for (uint64_t second : {0x1FC0, 0x1000}) {  // the same record for both blocks, then two records
        uint8_t bytes[64];
        ASSERT_EQ(readRecord(*unit, second, bytes, 16), Tx_Result::OK);
        IDAURegion first, next;
        std::memcpy(&first, bytes, 32);
        std::memcpy(&next, bytes + 32, 32);
        expectRegion(first, second == 0x1000 ? 0x1000 : 0x1020, second == 0x1000 ? 0x101F : 0x1FFF,
                     second == 0x1000 ? kValid | kNS : 1 | kValid);
        expectRegion(next, 0x1020, 0x1FFF, 1 | kValid);
    }
}

TEST(IDAU, WritesTrimTheRecordsAroundAndAppend) {
    auto unit = makeUnit({});
    unit->findRegion(0);  // the gap [0, 0xFFFFFFFF]
    // Four beats bring half a record. The write answers ABORT and leaves the table at its one gap.
    EXPECT_EQ(writeRecord(*unit, region(0x10000000, 0x1FFFFFFF, kValid), 4), Tx_Result::ABORT);
    EXPECT_EQ(unit->regions().size(), 1u);

    // The written range is rounded to blocks before it cuts into the table. The gap reached past
    // both of its ends, so its base moves to 0x20000000 and its limit to 0x0FFFFFFF, which inverts
    // it, and the new record goes to the end. Its attributes are kept as written: 3 stays, though
    // the record's place is 1.
    ASSERT_EQ(writeRecord(*unit, region(0x10000005, 0x1FFFFFF0, kValid | 3)), Tx_Result::OK);
    ASSERT_EQ(unit->regions().size(), 2u);
    expectRegion(unit->regions()[0], 0x20000000, 0x0FFFFFFF, 0);  // matches nothing any more
    expectRegion(unit->regions()[1], 0x10000000, 0x1FFFFFFF, kValid | 3);
    expectRegion(unit->findRegion(0x08000000), 0, 0x0FFFFFFF, 0);
    expectRegion(unit->findRegion(0x30000000), 0x20000000, 0xFFFFFFFF, 0);
    expectRegion(unit->findRegion(0x10000040), 0x10000000, 0x1FFFFFFF, kValid | 3);
}

TEST(IDAU, WritesAtTheEndsOfTheSpaceDoNotWrap) {
    {
        // Region 0 non-secure below region 1 secure; a write over all of region 0.
        auto unit = makeUnit(regionParams(
            {{0, 0x0FFFFFFF, true, false, false}, {0x10000000, 0x1FFFFFFF, false, false, false}}));
        // Cutting record 0 at the written base minus 1 would wrap from 0 to all ones. The record
        // would then reach from 0x10000000 to the top and, being the earlier one, answer in place
        // of region 1.
        ASSERT_EQ(writeRecord(*unit, region(0, 0x0FFFFFFF, kValid | 5)), Tx_Result::OK);
        expectRegion(unit->findRegion(0x10000000), 0x10000000, 0x1FFFFFFF, 1 | kValid);
        expectRegion(unit->findRegion(0x04000000), 0, 0x0FFFFFFF, kValid | 5);
    }
    {
        auto unit = makeUnit(regionParams(
            {{0x20000000, 0xFFFFFFFF, true, false, false}, {0, 0x0FFFFFFF, true, false, false}}));
        // Here the other end would wrap: the written limit plus 1 is 0. A base moved there would
        // let record 0 answer for 0x10000000 and 0x40, where the test expects a gap and region 1.
        ASSERT_EQ(writeRecord(*unit, region(0x80000000, ~uint64_t{0}, kValid | 7)), Tx_Result::OK);
        expectRegion(unit->findRegion(0x10000000), 0x10000000, 0x1FFFFFFF, 0);
        expectRegion(unit->findRegion(0x00000040), 0, 0x0FFFFFFF, 1 | kValid | kNS);
        expectRegion(unit->findRegion(0x90000000), 0x80000000, ~uint64_t{0}, kValid | 7);
    }
}

TEST(IDAU, LookupsAboveThe32BitSpaceMakeOneGap) {
    auto unit = makeUnit({});
    unit->findRegion(0);
    // The first gap ends at 0xFFFFFFFF, so this one starts at 1 << 32 and runs to the top of the
    // 64-bit range. Asking again finds it, which keeps the table at two records.
    expectRegion(unit->findRegion(uint64_t{1} << 40), uint64_t{1} << 32, ~uint64_t{0}, 0);
    unit->findRegion(uint64_t{1} << 40);
    EXPECT_EQ(unit->regions().size(), 2u);
}

TEST(IDAU, RecordsStayInPlaceAsTheTableGrows) {
    auto unit = makeUnit({});
    uint8_t bytes[32];
    RequestRecord record;
    readRecord(*unit, 0, bytes, 8, &record);
    // This pointer was handed out for direct reads, so the record must not move while the table
    // grows. A deque allows that: push_back leaves references to its elements valid, where a
    // vector that reallocates would not.
    const uint8_t* early = record.readStorage;
    // Each round writes a block above the last gap and asks below it: two
    // more records, one a gap.
    for (uint64_t k = 0; k < 1000; ++k) {
        // Round 0 writes 0x20 to 0x3F and then asks at 0x40, round 1 writes 0x60 to 0x7F and asks
        // at 0x80. Each adds a written record and a gap, so the first gap and 1000 rounds come to
        // 1 + 2 * 1000 = 2001.
        ASSERT_EQ(writeRecord(*unit, region((2 * k + 1) * 32, (2 * k + 1) * 32 + 31)), Tx_Result::OK);
        unit->findRegion((2 * k + 2) * 32);
    }
    EXPECT_EQ(unit->regions().size(), 2001u);
    EXPECT_EQ(early, reinterpret_cast<const uint8_t*>(&unit->regions()[0]));
    IDAURegion first;
    std::memcpy(&first, early, 32);
    EXPECT_EQ(first.base, unit->regions()[0].base);
}

// A peer of "invalidate_region" and the unit's parent.
struct UnitPeers {
    // The binding keeps this object's address, so a UnitPeers must stay where it was built, and
    // the unit must be made first, as its ports are looked up here.
    explicit UnitPeers(Unit& unit) {
        loom::bindBehaviour<&UnitPeers::invalidate>(peer.connector.setValue, this);
        peer.connectTo(unit.findPort("invalidate_region"));
        bus.connectTo(unit.findPort("qfxbus_s"));
    }
    void invalidate(unsigned long value) { values.push_back(value); }

    loom::ValuePort64 peer;
    Bus bus{false};
    std::vector<uint64_t> values;
};

TEST(IDAU, ThroughTheBusWithTheRegionChangeAnnounced) {
    auto unit = makeUnit(regionParams({{0x1000, 0x1FFF, false, true, false}}));
    UnitPeers peers(*unit);
    MapperRoute<AccessRead> reads(peers.bus);
    uint8_t bytes[32];
    RequestRecord read = fourByteRecord(bytes);
    read.beats = 8;
    ASSERT_EQ(reads.access(0x1020, read), Tx_Result::OK);
    IDAURegion found;
    std::memcpy(&found, bytes, 32);
    expectRegion(found, 0x1000, 0x1FFF, kValid | kNSC);

    MapperRoute<AccessWrite> writes(peers.bus);
    IDAURegion written = region(0x1200, 0x1234, kValid | 9);
    RequestRecord write = fourByteRecord(reinterpret_cast<uint8_t*>(&written));
    write.beats = 8;
    ASSERT_EQ(writes.access(0x1000, write), Tx_Result::OK);
    // The change is announced as one 64-bit value, base in the upper half and limit in the lower.
    // The limit is the rounded one: 0x1234 grows to 0x123F. The address written to, 0x1000, plays
    // no part.
    EXPECT_EQ(peers.values, (std::vector<uint64_t>{(uint64_t{0x1200} << 32) | 0x123F}));
    expectRegion(unit->findRegion(0x1230), 0x1200, 0x123F, kValid | 9);
}

// Records the messages the unit sends its parent.
struct UnitParent {
    explicit UnitParent(loom::Component& unit) {
        loom::bindBehaviour<&UnitParent::take>(port.connector.message, this);
        port.connectTo(unit.findPort("$control"));
    }
    void take(const std::string& text, int severity) { messages.emplace_back(text, severity); }

    loom::LOOMControlProtocol port;
    std::vector<std::pair<std::string, int>> messages;
};

TEST(IDAU, MoreRegionsThanParametersLoadsTheFirst256WithAnError) {
    std::vector<RegionParams> regions(256, RegionParams{0, 0x1F, false, false, false});
    // Announces 300 regions, above the unit's 256. The surplus brings an error, while the 256
    // regions that fit are still loaded.
    loom::Params params = regionParams(regions, 300);
    // The message is sent while the unit is built: catch it on standard output.
    ::testing::internal::CaptureStdout();
    auto unit = makeUnit(params);
    const std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(unit->regions().size(), 256u);
    EXPECT_NE(printed.find("ERROR: "), std::string::npos) << printed;
    EXPECT_NE(printed.find("top.idau"), std::string::npos) << printed;
    EXPECT_NE(printed.find("NUM_IDAU_REGION"), std::string::npos) << printed;
}

}  // namespace
}  // namespace qfx::testing
