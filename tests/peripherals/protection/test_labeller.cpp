// The attribution labeller on the attribution unit: the label of each page
// and of each piece of a transaction cut at region boundaries, the mended
// cases (results of single-byte pieces, addresses above 4 GiB, a failing
// attribution read), invalidation, and the unit read by direct access and
// by a bus read alike.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "bus/master/bus_master_factory.h"
#include "labeller_bench.h"

namespace {

using namespace protection_test;

// Sends transactions through the labeller and compares the beats the memory saw with the region
// layout, where the page at 0x6000 changes region at 0x67E0. The user flags of a beat are its
// label, so a cut transaction shows up as a change of flags between neighbouring beats. Later
// tests swap the attribution unit for an aborting one, none, or a plain memory. The invalidation
// tests fill the region cache with reads first, then watch its size and the count of bus-map
// changes.
struct LabelCase {
    const char* title;
    uint64_t address;
    uint32_t size;
    uint32_t beats;
    std::vector<SeenBeat> expected;
};

TEST(Labeller, EachPieceCarriesTheLabelOfItsRegion) {
    const LabelCase cases[] = {
        {"secure page", 0x0100, 4, 1, {{0x0100, 4, 0x12}}},
        {"non-secure-callable page", 0x2100, 4, 1, {{0x2100, 4, 0x16}}},
        {"non-secure page", 0x3100, 4, 1, {{0x3100, 4, 0x10}}},
        {"exempt secure page", 0x4100, 4, 1, {{0x4100, 4, 0x1A}}},
        {"page in no region", 0x5100, 4, 1, {{0x5100, 4, 0x00}}},
        {"8 beats of 8 bytes, 32 bytes below a boundary",
         0x67C0,
         8,
         8,
         {{0x67C0, 8, 0x10},
          {0x67C8, 8, 0x10},
          {0x67D0, 8, 0x10},
          {0x67D8, 8, 0x10},
          {0x67E0, 8, 0x12},
          {0x67E8, 8, 0x12},
          {0x67F0, 8, 0x12},
          {0x67F8, 8, 0x12}}},
        {"a page with a boundary, inside one region", 0x6100, 4, 1, {{0x6100, 4, 0x10}}},
    };
    for (const LabelCase& c : cases) {
        SCOPED_TRACE(c.title);
        // A new bench per case, so the memory's log holds the beats of this transaction alone and
        // no region is cached yet.
        LabellerBench bench;
        EXPECT_EQ(bench.read(c.address, c.size, c.beats), Tx_Result::OK);
        EXPECT_EQ(seenBeats(bench.ram), c.expected);
    }
}

TEST(Labeller, UnalignedAcrossABoundaryGoesOutInSingleBytes) {
    LabellerBench bench;
    bench.ram.bytes[0x67DE] = 0x11;
    // Byte 3 of the transaction: 0x67DE + 3 = 0x67E1, the second byte past the boundary.
    bench.ram.bytes[0x67E1] = 0x22;
    std::vector<uint8_t> bytes;
    // Two beats of 4 bytes cover 0x67DE to 0x67E5. The boundary leaves pieces of 2 and 6 bytes,
    // neither a multiple of 4, so both go out byte by byte.
    ASSERT_EQ(bench.dma.read({0x67DE, 4, 2}, bytes), Tx_Result::OK);
    ASSERT_EQ(bytes.size(), 8u);
    EXPECT_EQ(bytes[0], 0x11);
    EXPECT_EQ(bytes[3], 0x22);
    const std::vector<SeenBeat> seen = seenBeats(bench.ram);
    ASSERT_EQ(seen.size(), 8u);
    for (size_t k = 0; k < seen.size(); ++k)
        EXPECT_EQ(seen[k], (SeenBeat{0x67DE + k, 1, k < 2 ? 0x10u : 0x12u})) << k;
}

TEST(Labeller, WritesAreSplitLikeReads) {
    LabellerBench bench;
    const std::vector<uint8_t> bytes{1, 2, 3, 4, 5, 6, 7, 8};
    // Here the boundary falls between the beats: 0x67DC + 4 = 0x67E0. Both pieces are whole beats
    // and keep their 4-byte size.
    ASSERT_EQ(bench.dma.write({0x67DC, 4, 2}, bytes), Tx_Result::OK);
    EXPECT_EQ(std::memcmp(&bench.ram.bytes[0x67DC], bytes.data(), 8), 0);
    const std::vector<SeenBeat> seen = seenBeats(bench.ram);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], (SeenBeat{0x67DC, 4, 0x10}));
    EXPECT_EQ(seen[1], (SeenBeat{0x67E0, 4, 0x12}));
}

TEST(Labeller, SingleBytePiecesCombineTheirCodesPerTransactionBeat) {
    // Four beats of 4 bytes whose first piece is 6 bytes; byte 0x67E4 fails.
    LabellerBench bench;
    // 0x67E4 is byte 10 of a transaction that starts at 0x67DA, and 10 / 4 puts it in beat 2.
    bench.ram.failRange(0x67E4, 0x67E4);
    // A master of its own, because this test has to pass a result array in the access descriptor.
    qfx::BusMasterImpl master("top:dma2", nullptr);
    master.busPort.connectTo(bench.dut.port("qfxbus_s"));
    std::unique_ptr<qfx::RandomContextTransactionGenerator> generator(
        master.createRandomContextTransactionGenerator());
    uint8_t data[16] = {};
    uint8_t status[8];
    // A filler that differs from both result codes, so an entry nobody wrote can be recognised.
    std::memset(status, 0xEE, sizeof status);
    qfx::AccessDescriptor descriptor;
    // The size is a power of two: 2 means beats of 4 bytes, so four beats fill the 16 bytes of
    // `data`.
    descriptor.size = 2;
    descriptor.beats = 4;
    descriptor.data = data;
    descriptor.status = status;
    const qfx::TransactionAttributes attributes;
    qfx::RequestContext context;
    EXPECT_EQ(generator->read(&attributes, &context, 0x67DA, descriptor), Tx_Result::ABORT);
    EXPECT_EQ(status[0], Tx_Result::OK);
    // Beat 1 is bytes 4 to 7: 4 and 5 come from the first piece, 6 and 7 from the second.
    EXPECT_EQ(status[1], Tx_Result::OK) << "two bytes of each piece";
    EXPECT_EQ(status[2], Tx_Result::ABORT);
    for (int k = 4; k < 8; ++k) EXPECT_EQ(status[k], 0xEE) << "nothing past the four entries";
}

TEST(Labeller, AnAccessAbove4GiBIsDecidedOnceWithLabelZero) {
    LabellerBench bench(loom::Params{{"diagnostics", "4"}});
    // The result is ignored; the four messages of a single lookup are what show that the address
    // was decided once.
    bench.read(0x100000000);
    EXPECT_EQ(
        bench.messages.lines,
        (std::vector<std::string>{"2 labeller: Remap: 0x100000000",
                                  "2 labeller: IDAU val2: 0x100000000:8000-ffffffffffffffff  0",
                                  "2 labeller: get ...", "2 labeller: User flags: 0 0 0 0 0b00000000"}));
}

TEST(Labeller, AFailedAttributionReadWarnsLabelsZeroAndAsksAgain) {
    LabellerBench bench({}, IdauSide::ABORTING);
    // The data access still succeeds: a failed attribution read costs the label, not the
    // transaction.
    EXPECT_EQ(bench.read(0x0100), Tx_Result::OK);
    ASSERT_EQ(bench.ram.accesses.size(), 1u);
    EXPECT_EQ(bench.ram.accesses[0].userFlags, 0u);
    // The message names 0x0 and not 0x0100, because the page start is looked up first.
    EXPECT_EQ(bench.messages.lines, std::vector<std::string>{"0 labeller: IDAU read failed at 0x0"});
    const size_t asked = bench.abortingIdau.accesses.size();
    // Not pinned to a number, since one lookup may take more than one bus access.
    EXPECT_GT(asked, 0u);
    EXPECT_EQ(bench.labeller().regionCache().size(), 0u);
    // Another page, so this read needs a lookup of its own and warns a second time.
    bench.read(0x1100);
    EXPECT_GT(bench.abortingIdau.accesses.size(), asked) << "a second lookup asks again";
    EXPECT_EQ(bench.messages.lines.size(), 2u);
}

TEST(Labeller, WithoutAnAttributionUnitEveryPageIsLabelledZero) {
    LabellerBench bench({}, IdauSide::NONE);
    EXPECT_EQ(bench.read(0x67DC, 4, 2), Tx_Result::OK);
    EXPECT_EQ(seenBeats(bench.ram), (std::vector<SeenBeat>{{0x67DC, 4, 0}, {0x67E0, 4, 0}}));
}

TEST(Labeller, TheBusReadOfARecordGivesWhatDirectAccessGives) {
    // A memory holding the unit's record for page 0x2000 answers through
    // the bus read alone.
    LabellerBench direct;
    direct.read(0x2100);
    LabellerBench burst({}, IdauSide::NONE);
    // The record goes to offset 0x2000 because the labeller reads the unit at the address it wants
    // attributed. 0x3000 bytes reach to the end of that page.
    periph_rig::MemorySlave records("top:records", 0x3000);
    const qfx::IDAURegion& nsc = direct.idau->findRegion(0x2000);
    std::memcpy(&records.bytes[0x2000], &nsc, sizeof nsc);
    burst.dut.port("idau")->connectTo(records.busPort());
    burst.read(0x2100);
    // Shows that the label came over the bus and not from some other answer.
    EXPECT_FALSE(records.accesses.empty());
    EXPECT_EQ(seenBeats(burst.ram), seenBeats(direct.ram));
    EXPECT_EQ(seenBeats(burst.ram)[0].userFlags, 0x16u);
}

TEST(Labeller, SetValueWithTheEndBelowTheStartEmptiesTheCache) {
    LabellerBench bench;
    bench.read(0x0100);
    bench.read(0x3100);
    ASSERT_EQ(bench.labeller().regionCache().size(), 2u);
    periph_rig::InputDriver<nms::Value_64_45> invalidate(bench.dut.port("idau_invalidate_region"));
    // The start is in the upper 32 bits and the end in the lower. The cached limits are 0x1FFF and
    // 0x3FFF, both below 0x4000, yet the change is still announced upstream.
    invalidate.drive((uint64_t{0x4000} << 32) | 0x4FFF);
    EXPECT_EQ(bench.labeller().regionCache().size(), 2u) << "from 0x4000: nothing at or above";
    EXPECT_EQ(bench.changes.count, 1);
    // The end 0x1000 is below the start 0x3000. Dropping from the start alone would keep the
    // region that ends at 0x1FFF, so an empty cache shows that everything was cleared.
    invalidate.drive((uint64_t{0x3000} << 32) | 0x1000);
    EXPECT_EQ(bench.labeller().regionCache().size(), 0u);
    EXPECT_EQ(bench.changes.count, 2);
}

TEST(Labeller, ARewrittenRegionRelabelsThePage) {
    LabellerBench bench;
    // Connected before the write below, so that the unit's invalidation reaches the labeller;
    // otherwise the label found by the first read could stay in use.
    bench.idau->invalidate_region.connectTo(bench.dut.port("idau_invalidate_region"));
    bench.read(0x3100);
    // Page 0x3000 becomes secure through the unit's own write.
    qfx::IDAURegion secure;
    secure.base = 0x3000;
    secure.limit = 0x3FFF;
    // Valid without the non-secure flag makes the page secure, which is why the second read
    // carries 0x12.
    secure.attributes = qfx::IDAURegion::VALID;
    qfx::BusMasterImpl writer("top:sacfg", nullptr);
    writer.busPort.connectTo(&bench.idau->qfxbus_s);
    std::unique_ptr<qfx::TransactionGenerator> generator(writer.createTransactionGenerator());
    ASSERT_TRUE(generator->writeBurst(0, reinterpret_cast<uint8_t*>(&secure), 3, 4, false, nullptr));
    bench.read(0x3100);
    ASSERT_EQ(bench.ram.accesses.size(), 2u);
    EXPECT_EQ(bench.ram.accesses[0].userFlags, 0x10u);
    EXPECT_EQ(bench.ram.accesses[1].userFlags, 0x12u);
}

TEST(Labeller, ARemovedChannelOfTheUnitsMasterDropsTheRegions) {
    LabellerBench bench;
    bench.read(0x0100);
    ASSERT_EQ(bench.labeller().regionCache().size(), 1u);
    // Stands in for the unit's bus announcing a change over the whole address space. The labeller
    // drops its regions and passes a change on to its own master.
    bench.idau->qfxbus_s.connector.busMapChanged(0, ~uint64_t{0});
    EXPECT_EQ(bench.labeller().regionCache().size(), 0u);
    EXPECT_GE(bench.changes.count, 1);
}

TEST(Labeller, ResetKeepsTheCache) {
    LabellerBench bench;
    bench.read(0x0100);
    bench.dut.drive().reset(0);
    EXPECT_EQ(bench.labeller().regionCache().size(), 1u);
}

}  // namespace
