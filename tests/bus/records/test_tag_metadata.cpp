/*
 * Exercises memory tags, where one tag byte stands for a 16-byte granule, its low four bits being
 * the value and 0x10 the D flag. Views locate tags for an address range and are narrowed or moved
 * as that range is remapped; a MetaData store owns its tags and reads, writes and checks them by
 * address. Checks compare a master's tags with the stored ones and record the outcome in a
 * TagCheck that can be reused. The last tests cover the trace events a store fires and the printed
 * forms of tags.
 */
#include <gtest/gtest.h>

#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "bus/records/tag_printers.h"
#include "bus/records/tag_store.h"
#include "framework/trace/component_trace.h"

namespace {

using qfx::MetaData;
using qfx::MetaDataView;
using qfx::TagCheck;
using qfx::TagRead;
using qfx::TagWrite;

TEST(MetaDataView, RestrictNarrowsToTheChannelAndMovesUpstream) {
    uint8_t tags[256] = {};
    MetaDataView view{tags, 0x1000, 0x1FFF, 3};
    // The overlap is 0x1800-0x1FFF, which is 0x800 bytes and lands at 0x8000-0x87FF. The tag
    // pointer skips the 0x800 / 16 = 128 granules cut off in front.
    view.restrict({0x1800, 0x27FF}, 0x8000);
    EXPECT_EQ(view.first, 0x8000u);
    EXPECT_EQ(view.last, 0x87FFu);
    EXPECT_EQ(view.tags, tags + 128);

    MetaDataView apart{tags, 0x1000, 0x1FFF, 3};
    // Ranges without overlap leave an empty view.
    apart.restrict({0x3000, 0x3FFF}, 0);
    EXPECT_TRUE(apart.empty());
}

TEST(MetaDataView, RebaseFollowsTheWindowsFirstGranule) {
    uint8_t tags[256] = {};
    // The view starts in the middle of a granule, so tags count from 0x1000, not 0x1008. Address
    // 0x1100 is then granule 16, while (0x1100 - 0x1008) / 16 would give 15; in the same way
    // 0x1035 belongs to tag 3.
    const MetaDataView view{tags, 0x1008, 0x1FFF, 1};
    const MetaDataView rebased = view.rebase(0x1100, 0x11FF);
    EXPECT_EQ(rebased.tags, tags + 16);
    EXPECT_EQ(rebased.first, 0x1100u);
    EXPECT_EQ(rebased.last, 0x11FFu);
    EXPECT_EQ(rebased.permissions, 1u);
    EXPECT_EQ(view.tagPointer(0x1035), tags + 3);
}

TEST(MetaDataView, InactiveViewsPassUnchanged) {
    uint8_t tags[16] = {};
    // Each view is inactive for a different reason: no permissions, no tags, and a first address
    // above the last.
    const MetaDataView views[] = {{tags, 0x1000, 0x10FF, 0}, {nullptr, 0x1000, 0x10FF, 3}, {tags, 1, 0, 3}};
    for (const MetaDataView& original : views) {
        MetaDataView restricted = original;
        restricted.restrict({0x1080, 0x10FF}, 0x9000);
        const MetaDataView rebased = original.rebase(0x1080, 0x10FF);
        for (const MetaDataView& v : {restricted, rebased}) {
            EXPECT_EQ(v.tags, original.tags);
            EXPECT_EQ(v.first, original.first);
            EXPECT_EQ(v.last, original.last);
        }
    }
}

TEST(MetaData, ConstructionCoversTheRangeOrNothing) {
    const MetaData store(0x100, 0x1000, 0x13);
    EXPECT_EQ(store.first(), 0x1000u);
    EXPECT_EQ(store.last(), 0x10FFu);
    EXPECT_EQ(store.tagCount(), 16u);
    EXPECT_EQ(const_cast<MetaData&>(store).tags()[15], 0x13);
    // A size of zero, and a range of 0x20 bytes starting 16 bytes below the top of the address
    // space, which would wrap around. Both give an empty store, recognised by first being above
    // last.
    for (const MetaData& empty : {MetaData(0, 0x1000, 0), MetaData(0x20, ~uint64_t{0} - 0xF, 0)}) {
        EXPECT_GT(empty.first(), empty.last());
        EXPECT_EQ(empty.tagCount(), 0u);
    }
}

TEST(MetaData, CopiesOwnTheirTagsAndMovesTakeThem) {
    MetaData store(0x40, 0x1000, 1);
    MetaData copy = store;
    copy.tags()[0] = 9;
    EXPECT_EQ(store.tags()[0], 1);
    // The move must also empty the source's range, or it would still claim addresses it has no
    // tags for.
    const MetaData moved = std::move(store);
    EXPECT_EQ(moved.tagCount(), 4u);
    EXPECT_EQ(store.tagCount(), 0u);  // NOLINT(bugprone-use-after-move): the source is left empty
    EXPECT_GT(store.first(), store.last());
}

// A store over 0x1000-0x103F with tags 0xA1, 0xB2, 0xC3, 0xD4 (D flag clear
// on the first and third).
MetaData fourGranules() {
    MetaData store(0x40, 0x1000, 0);
    const uint8_t tags[] = {0xA1, 0xB2, 0xC3, 0xD4};
    std::copy(tags, tags + 4, store.tags());
    return store;
}

TEST(MetaData, ReadsCopyOneTagPerTouchedGranuleAtTheBufferPosition) {
    MetaData store = fourGranules();
    // 40 bytes from 8 bytes into the first granule touch three granules; the
    // buffer starts one granule before the address (offset 0x18).
    std::vector<uint8_t> buffer(5, 0xEE);
    // Bytes 0x1008-0x102F touch the granules at 0x1000, 0x1010 and 0x1020. Buffer offset 0x18 lies
    // in granule 1 of the buffer, so the tags go to entries 1 to 3 and both outer entries keep
    // 0xEE.
    store.readTags(0x1008, buffer.data(), 0x18, 40, TagRead::Byte);
    EXPECT_EQ(buffer, (std::vector<uint8_t>{0xEE, 0xA1, 0xB2, 0xC3, 0xEE}));
}

TEST(MetaData, ReadAndWriteVariantsTreatTheFlagBitsAsSpecified) {
    struct ReadCase {
        TagRead mode;
        uint8_t expected;
    };
    // From a stored 0xB7, Value yields the low four bits, Byte the whole tag, and ByteWithoutD
    // clears 0x10 to give 0xA7.
    for (const ReadCase& c : {ReadCase{TagRead::Value, 0x07}, ReadCase{TagRead::Byte, 0xB7},
                              ReadCase{TagRead::ByteWithoutD, 0xA7}}) {
        MetaData store(0x10, 0, 0xB7);
        uint8_t out = 0;
        store.readTags(0, &out, 0, 1, c.mode);
        EXPECT_EQ(out, c.expected) << static_cast<int>(c.mode);
    }
    struct WriteCase {
        TagWrite mode;
        uint8_t given;
        uint8_t expected;
    };
    // The stored tag is 0xA7. Value replaces only the low four bits, giving 0xA9, and ValueSetD
    // also sets 0x10, giving 0xB9. IfAnyD writes nothing for 0x49, whose D flag is clear; for 0x59
    // it stores the value and sets the flag.
    const WriteCase writes[] = {
        {TagWrite::Value, 0x49, 0xA9},  {TagWrite::ValueSetD, 0x49, 0xB9}, {TagWrite::Byte, 0x49, 0x49},
        {TagWrite::IfAnyD, 0x49, 0xA7}, {TagWrite::IfAnyD, 0x59, 0xB9},
    };
    for (const WriteCase& c : writes) {
        MetaData store(0x10, 0, 0xA7);
        store.writeTags(0, &c.given, 0, 16, c.mode);
        EXPECT_EQ(store.tags()[0], c.expected) << static_cast<int>(c.mode) << " given " << int{c.given};
    }
}

TEST(MetaData, GranulesOutsideTheStoreAreLeftOut) {
    MetaData store = fourGranules();
    // 0x0FF0-0x104F: one granule below the store and one above.
    std::vector<uint8_t> buffer(6, 0xEE);
    // Buffer entries count from the start of the access, not of the store, so the first stored tag
    // lands in entry 1 and the entries for outside granules are not touched.
    store.readTags(0x0FF0, buffer.data(), 0, 0x60, TagRead::Byte);
    EXPECT_EQ(buffer, (std::vector<uint8_t>{0xEE, 0xA1, 0xB2, 0xC3, 0xD4, 0xEE}));

    const std::vector<uint8_t> source(6, 0x05);
    store.writeTags(0x0FF0, source.data(), 0, 0x60, TagWrite::Byte);
    EXPECT_EQ(std::vector<uint8_t>(store.tags(), store.tags() + 4), std::vector<uint8_t>(4, 0x05));

    const uint8_t master[] = {9, 5, 5, 5, 5, 9};  // mismatches only outside
    TagCheck check{master};
    qfx::RequestRecord request;
    // The check takes its length from the request: 6 beats of 2^4 bytes are 96, the same 0x60
    // bytes as above.
    request.beats = 6;
    request.size = 4;
    EXPECT_EQ(store.check(check, 0x0FF0, request), qfx::TAG_CHECK_DONE);
    EXPECT_EQ(check.status, qfx::TAG_CHECK_SUCCESS);
}

TEST(TagRun, ReadsAndWritesABareRunOfTags) {
    uint8_t tags[4] = {0x11, 0x12, 0x13, 0x14};
    uint8_t buffer[2] = {};
    // A run has a base address but no end, so the caller must keep the access inside it. Address
    // 0x2010 is one granule past the base, and 32 bytes cover tags 1 and 2.
    qfx::readTagRun({tags, 0x2000}, 0x2010, buffer, 0, 32, TagRead::Value);
    EXPECT_EQ(buffer[0], 0x2);
    EXPECT_EQ(buffer[1], 0x3);
    const uint8_t clean[2] = {0x07, 0x08};
    // Neither source tag has 0x10 set, so the call reports false and the run stays as it was.
    EXPECT_FALSE(qfx::writeTagRun({tags, 0x2000}, 0x2010, clean, 0, 32, TagWrite::IfAnyD));
    EXPECT_EQ(tags[1], 0x12);
}

// A 64-byte access over four granules whose third mismatches.
struct MismatchInTheMiddle : ::testing::Test {
    // The third granule is 0x4020-0x402F, where the stored 3 meets the master's 0xF.
    uint8_t stored[4] = {1, 2, 3, 4};
    uint8_t master[4] = {1, 2, 0xF, 4};
    MetaDataView view{stored, 0x4000, 0x403F, 1};
};

TEST_F(MismatchInTheMiddle, PlainCheckReportsFailure) {
    TagCheck check{master};
    EXPECT_EQ(qfx::checkTags(check, view, 0x4000, 0, 64), qfx::TAG_CHECK_DONE);
    EXPECT_EQ(check.status, qfx::TAG_CHECK_FAILURE);
}

// Supplying a result buffer changes the return value from DONE to MISMATCHED. Bytes 32 to 47 are
// marked 2, and the bytes of matching granules are 0.
TEST_F(MismatchInTheMiddle, PerByteCheckMarksExactlyThatGranule) {
    std::vector<uint8_t> results(64, 0);
    TagCheck check{master, qfx::TAG_CHECK_UNUSED, results.data()};
    EXPECT_EQ(qfx::checkTags(check, view, 0x4000, 0, 64), qfx::TAG_CHECK_MISMATCHED);
    EXPECT_EQ(check.status, qfx::TAG_CHECK_FAILURE);
    for (size_t i = 0; i < results.size(); ++i) EXPECT_EQ(results[i], i / 16 == 2 ? 2 : 0) << i;
}

TEST_F(MismatchInTheMiddle, ViewWithoutTagReadPermissionChecksNothing) {
    // Permission 2 lacks bit 0, which tag reads need. The check is refused before anything is
    // compared, so the status must stay UNUSED instead of reporting a result.
    view.permissions = 2;
    TagCheck check{master, qfx::TAG_CHECK_UNUSED};
    EXPECT_EQ(qfx::checkTags(check, view, 0x4000, 0, 64), qfx::TAG_CHECK_NOT_PERMITTED);
    EXPECT_EQ(check.status, qfx::TAG_CHECK_UNUSED);
}

// A match only turns UNUSED into SUCCESS. One TagCheck can therefore be carried through several
// partial checks without a later match hiding an earlier mismatch.
TEST_F(MismatchInTheMiddle, MatchingCheckSucceedsOnlyFromUnused) {
    TagCheck check{stored};
    EXPECT_EQ(qfx::checkTags(check, view, 0x4000, 0, 64), qfx::TAG_CHECK_DONE);
    EXPECT_EQ(check.status, qfx::TAG_CHECK_SUCCESS);
    check.status = qfx::TAG_CHECK_FAILURE;  // an earlier failure stands
    qfx::checkTags(check, view, 0x4000, 0, 64);
    EXPECT_EQ(check.status, qfx::TAG_CHECK_FAILURE);
}

TEST(MetaDataTrace, SourcesAreNamedDescribedAndFireOnReadsAndWrites) {
    qfx::metadata_trace_sources_t sources;
    loom::ComponentTrace registry;
    sources.registerWith(registry);
    EXPECT_STREQ(sources.read.getName(), "READ_METADATA");
    EXPECT_STREQ(sources.write.getDescription(), "Write metadata to end-point storage");
    ASSERT_EQ(sources.write.getNumberOfFields(), 4u);
    EXPECT_STREQ(sources.write.getField(1)->getName(), "WRITE_OFFSET_IN_ADDRESS");
    EXPECT_EQ(sources.read.getField(3)->getMaxSize(), 256);
    EXPECT_GE(registry.getTraceSourceIndex("WRITE_METADATA"), 0);

    uint64_t reads = 0;
    uint64_t writes = 0;
    sources.read.addCounterPointer64(&reads);
    sources.write.addCounterPointer64(&writes);
    MetaData store(0x40, 0, 0);
    // The store is handed the address of sources, which is declared earlier and so outlives it.
    store.setTrace(&sources);
    uint8_t buffer[4] = {};
    // Four tags are read, but the event counts once per access, not once per tag.
    store.readTags(0, buffer, 0, 64, TagRead::Byte);
    store.writeTags(0, buffer, 0, 64, TagWrite::IfAnyD);  // no D flag: no write, no event
    EXPECT_EQ(reads, 1u);
    EXPECT_EQ(writes, 0u);
    // A D flag on just the last of the four tags is enough for the whole write to happen and fire
    // its event.
    buffer[3] = qfx::TAG_D_FLAG;
    store.writeTags(0, buffer, 0, 64, TagWrite::IfAnyD);
    EXPECT_EQ(writes, 1u);
}

TEST(TagPrinters, NamesDecisionsStatusesAndTagBytes) {
    const auto print = [](auto write) {
        std::ostringstream os;
        write(os);
        return os.str();
    };
    // Values without a name print nothing here, unlike the tag check statuses below, where 3 and
    // -1 print ERROR.
    const std::pair<uint32_t, const char*> decisions[] = {
        {0, "DO_DATA_ACCESS"}, {1, "DO_DOWNSTREAM_BUS_ACCESS"}, {2, "ABORT_DATA_ACCESS"}, {3, ""}, {15, ""}};
    for (const auto& c : decisions)
        EXPECT_EQ(print([&](std::ostream& os) { qfx::printAccessDecision(os, qfx::accessMode(c.first)); }),
                  c.second);
    const std::pair<int32_t, const char*> statuses[] = {
        {0, "UNUSED"}, {1, "SUCCESS"}, {2, "FAILURE"}, {3, "ERROR"}, {-1, "ERROR"}};
    for (const auto& c : statuses)
        EXPECT_EQ(print([&](std::ostream& os) { qfx::printTagCheckStatus(os, c.first); }), c.second);
    // The decimal 10 sent after the tag byte must not come out as "a": the printer may not leave
    // the stream in hexadecimal. In 0x3A the 0x10 bit is set, hence D; in 0xE5 it is clear, hence
    // C, and the upper three bits are not shown.
    EXPECT_EQ(print([](std::ostream& os) { qfx::printTagByte(os, 0x3A) << 10; }), "a-D10");
    EXPECT_EQ(print([](std::ostream& os) { qfx::printTagByte(os, 0xE5); }), "5-C");
}

TEST(TagPrinters, PrintsDataWithTags) {
    const uint8_t data[3] = {0x0A, 0xFF, 0x10};
    const uint8_t tags[2] = {0x13, 0x04};
    std::ostringstream os;
    // The end address is inclusive, so three bytes are printed. Tags are repeated per data byte:
    // 0x100E and 0x100F share 0x13, shown as 3-D, and 0x1010 starts the next granule with 0x04,
    // shown as 4-C.
    os << qfx::DataWithTags{data, tags, 0x100E, 0x1010};
    EXPECT_EQ(os.str(), "begin address: 0x000000000000100e\n(data:0x 0a ff 10,\nmetadata:0x 3-D 3-D 4-C)");
    std::ostringstream noData;
    // Without data the output says null and drops the metadata part.
    noData << qfx::DataWithTags{nullptr, nullptr, 0x20, 0x21};
    EXPECT_EQ(noData.str(), "begin address: 0x0000000000000020\n(data:0xnull)");
}

}  // namespace
