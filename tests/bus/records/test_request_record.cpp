/*
 * Checks the request record's beat cursor and its grant bookkeeping. The cursor is a pair,
 * beatIndex and the data pointer, which completeBeat, moveToBeat and setBeatIndex move together in
 * steps of 2^size bytes. The pair differs at the end of a burst: the index stays at the beat count
 * while completeBeat and moveToBeat put the pointer back on the first beat. The grant tests drop
 * read and write access one at a time and follow what is left of the metadata view.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "bus/records/request_record.h"

namespace {

using qfx::RequestRecord;
using qfx::Tx_Result;

// A burst of `beats` beats of 2^size bytes over a buffer, cursor at beat 0.
struct Burst {
    uint8_t buffer[64] = {};
    uint8_t status[8] = {};
    // Points into buffer and status of the same object, so a copied Burst would still work on the
    // original's arrays.
    RequestRecord record;

    Burst(uint32_t beats, int32_t size, bool withStatus = true) {
        record.beats = beats;
        record.size = size;
        record.data = buffer;
        record.status = withStatus ? status : nullptr;
    }
};

TEST(RequestRecord, DefaultsAreTheSpecifiedRecord) {
    const RequestRecord record;
    EXPECT_EQ(record.operation, 18u);
    EXPECT_EQ(record.size, -1);
    EXPECT_EQ(record.beats, 0u);
    EXPECT_TRUE(record.granted.empty());
    EXPECT_TRUE(record.metadata.empty());
    EXPECT_EQ(record.metadata.permissions, 0u);
}

TEST(BeatCursor, CompleteBeatWalksAllBeatsAndReturnsToTheFirst) {
    Burst burst(4, 3);
    const uint8_t responses[] = {1, 2, 7, 10};
    for (int i = 0; i < 4; ++i) {
        // With 8-byte beats the pointer goes to offsets 8, 16 and 24, then back to 0 on the fourth
        // call. That call returns false because no beat is left.
        EXPECT_EQ(burst.record.completeBeat(Tx_Result(responses[i])), i < 3) << i;
        EXPECT_EQ(burst.record.data, burst.buffer + (i < 3 ? 8 * (i + 1) : 0)) << i;
    }
    EXPECT_EQ(burst.record.beatIndex, 4u);
    EXPECT_EQ(std::vector<uint8_t>(burst.status, burst.status + 4),
              std::vector<uint8_t>(responses, responses + 4));

    burst.status[0] = 0xEE;  // one more call changes nothing
    EXPECT_FALSE(burst.record.completeBeat(Tx_Result::OK));
    EXPECT_EQ(burst.status[0], 0xEE);
    EXPECT_EQ(burst.record.data, burst.buffer);
    EXPECT_EQ(burst.record.beatIndex, 4u);
}

TEST(BeatCursor, WithoutStatusOrSizeTheIndexStillAdvances) {
    Burst noStatus(2, 1, false);
    EXPECT_TRUE(noStatus.record.completeBeat(Tx_Result::OK));
    EXPECT_EQ(noStatus.record.data, noStatus.buffer + 2);
    EXPECT_EQ(noStatus.record.beatIndex, 1u);

    // A size of -1 gives no step, so the pointer stays put; the loop ends because the index still
    // reaches the beat count.
    Burst noSize(3, -1);
    while (noSize.record.completeBeat(Tx_Result::OK)) EXPECT_EQ(noSize.record.data, noSize.buffer);
    EXPECT_EQ(noSize.record.data, noSize.buffer);
    EXPECT_EQ(noSize.record.beatIndex, 3u);
}

TEST(BeatCursor, SetBeatIndexAndMoveToBeatPlaceTheDataPointer) {
    struct Case {
        const char* what;
        uint32_t start;  // beat index before the call
        bool move;       // moveToBeat, else setBeatIndex
        uint32_t target;
        std::ptrdiff_t expectedOffset;
    };
    // Offsets are for 4-byte beats. Going to the count is where the two calls differ:
    // setBeatIndex(4) gives offset 16, moveToBeat(4) gives 0. Starting from the count, the pointer
    // is already on beat 0, so stepping by 2 - 4 beats would give -8 instead of the expected 8.
    const Case cases[] = {
        {"set forward", 0, false, 2, 8},
        {"set back", 3, false, 1, 4},
        {"set to the count: past the last beat", 1, false, 4, 16},
        {"set from the count", 4, false, 2, 8},
        {"move forward", 1, true, 3, 12},
        {"move back", 3, true, 0, 0},
        {"move to the count: the first beat", 2, true, 4, 0},
        {"move from the count", 4, true, 1, 4},
    };
    for (const Case& c : cases) {
        Burst burst(4, 2);
        burst.record.moveToBeat(c.start);  // at the count: back on the first beat
        if (c.move)
            burst.record.moveToBeat(c.target);
        else
            burst.record.setBeatIndex(c.target);
        EXPECT_EQ(burst.record.data - burst.buffer, c.expectedOffset) << c.what;
        EXPECT_EQ(burst.record.beatIndex, c.target) << c.what;
    }
}

TEST(BeatCursor, SetAccessWidthTakesPowersOfTwoUpToSixteen) {
    // The stored size is the base-2 logarithm of the width. Zero, widths that are not powers of
    // two, and 32 give -1, which reads back as width 0.
    const std::pair<uint32_t, int32_t> cases[] = {{1, 0},  {2, 1},  {4, 2},   {8, 3},  {16, 4},
                                                  {0, -1}, {3, -1}, {12, -1}, {32, -1}};
    for (const auto& [bytes, size] : cases) {
        RequestRecord record;
        record.setAccessWidth(bytes);
        EXPECT_EQ(record.size, size) << bytes;
        EXPECT_EQ(record.getAccessWidth(), size < 0 ? 0u : bytes) << bytes;
    }
}

TEST(RequestRecord, DroppingOneGrantMasksTheViewAndResetsItWhenNoGrantIsLeft) {
    uint8_t storage[16];
    uint8_t tags[1];
    RequestRecord record;
    record.directWanted = 1;
    record.readStorage = storage;
    record.writeStorage = storage;
    record.readGranted = record.writeGranted = 1;
    record.granted = {0x1000, 0x1FFF};
    record.metadata = qfx::MetaDataView{tags, 0x1000, 0x1FFF, 0xF};

    record.dropWriteGrant();
    EXPECT_EQ(record.writeStorage, nullptr);
    EXPECT_EQ(record.writeGranted, 0);
    // 0xF without the write bits 0x2 and 0x8 leaves 0x5.
    EXPECT_EQ(record.metadata.permissions, 0x5u);  // read bits kept, view kept
    EXPECT_EQ(record.metadata.tags, tags);

    record.dropReadGrant();  // nothing left: the view is reset
    EXPECT_EQ(record.readStorage, nullptr);
    EXPECT_TRUE(record.metadata.empty());
    EXPECT_EQ(record.metadata.tags, nullptr);

    record.grantFlag = 1;
    record.dropEveryGrant();
    EXPECT_EQ(record.grantFlag, 0);
    EXPECT_TRUE(record.granted.empty());
}

TEST(RequestRecord, NarrowPermissionsOnlyClearsBits) {
    RequestRecord record;
    // Permissions sit in bits 2 and 3, so 0x0C grants both; 0x01 is a neighbouring flag that must
    // survive. Narrowing to 2 and then to 3 stays at 2, since a cleared bit cannot come back.
    record.requestFlags = 0x0C | 0x01;
    record.narrowPermissions(2);
    EXPECT_EQ(record.permissionBits(), 2u);
    record.narrowPermissions(3);
    EXPECT_EQ(record.permissionBits(), 2u);
    EXPECT_EQ(record.requestFlags & 0x01, 0x01);
}

}  // namespace
