// Transactions cut at region boundaries, on fakes: the pieces and their
// labels, single bytes for pieces that are not whole beats, the early ends,
// a failing piece, and the per-beat results folded into the transaction's
// array without writing past it.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "peripherals/protection/region_split.h"

namespace {

using loom::periph::RegionAnswer;
using loom::periph::RegionPiece;
using qfx::Tx_Result;

// Runs the splitter against a fake that supplies the regions and records the pieces. For each
// piece `run` asks `lookupPiece` how far the region at the current address extends, then hands the
// piece and its answer to `issuePiece`. The fake derives regions from a list of boundaries and
// writes one result code per piece entry, which the splitter folds into the transaction's own
// array. Sizes are powers of two throughout, so size 2 is a 4-byte beat and size 0 a single byte.
struct IssuedPiece {
    uint64_t address;
    int32_t size;
    uint32_t beats;
    uint64_t dataOffset;
    bool secure;
    bool operator==(const IssuedPiece& o) const {
        return address == o.address && size == o.size && beats == o.beats && dataOffset == o.dataOffset &&
               secure == o.secure;
    }
};

std::ostream& operator<<(std::ostream& os, const IssuedPiece& p) {
    return os << "{0x" << std::hex << p.address << std::dec << ", " << p.size << ", " << p.beats << ", "
              << p.dataOffset << ", " << p.secure << "}";
}

// Regions end after each boundary - 1; every other region is secure. A
// piece that starts at `failAt` answers ABORT; each piece entry's code is
// OK unless its first byte is `abortByte`.
struct FakeSplit final : loom::periph::RegionSplitter {
    RegionAnswer lookupPiece(uint64_t address) override {
        RegionAnswer answer;
        bool secure = true;
        // Boundaries must ascend. With {0x17FC, 0x1808}, address 0x17FC passes the first, turns
        // non-secure and gets 0x1808 - 0x17FC = 12 bytes. Past the last boundary the length keeps
        // the default of `RegionAnswer`.
        for (uint64_t boundary : boundaries) {
            if (address < boundary) {
                answer.length = boundary - address;
                break;
            }
            secure = !secure;
        }
        answer.secure = secure;
        return answer;
    }
    Tx_Result issuePiece(const RegionPiece& piece, const RegionAnswer& answer) override {
        // The offset is taken from the start of the buffer, and all ones marks a piece without
        // data.
        pieces.push_back({piece.address, piece.size, piece.beats,
                          piece.data == nullptr ? ~uint64_t{0} : uint64_t(piece.data - data), answer.secure});
        statusGiven.push_back(piece.status != nullptr);
        const uint32_t entryBytes = 1u << piece.size;
        // An entry aborts when its first byte equals `abortByte`; a match further inside the entry
        // has no effect.
        for (uint32_t k = 0; piece.status != nullptr && k < piece.beats; ++k)
            piece.status[k] = piece.address + k * entryBytes == abortByte ? Tx_Result::ABORT : Tx_Result::OK;
        // Independent of the codes above, so a piece can return OK while one of its entries says
        // ABORT.
        return piece.address == failAt ? Tx_Result::ABORT : Tx_Result::OK;
    }

    std::vector<uint64_t> boundaries;
    uint64_t failAt = ~uint64_t{0};
    uint64_t abortByte = ~uint64_t{0};
    // Set by the test that compares data offsets, to the start of the transaction's buffer.
    uint8_t* data = nullptr;
    std::vector<IssuedPiece> pieces;
    std::vector<bool> statusGiven;
};

qfx::RequestRecord requestOf(int32_t size, uint32_t beats, uint8_t* data, uint8_t* status = nullptr) {
    qfx::RequestRecord request;
    request.size = size;
    request.beats = beats;
    request.data = data;
    request.status = status;
    return request;
}

struct SplitCase {
    const char* title;
    uint64_t address;
    int32_t size;
    uint32_t beats;
    std::vector<uint64_t> boundaries;
    std::vector<IssuedPiece> expected;
};

TEST(RegionSplit, PiecesFollowTheRegions) {
    // In the third case 16 bytes split into 2 and 14, neither a multiple of 4, so both pieces use
    // single bytes. In the last, 24 bytes split into 4, 12 and 8: one, three and two whole beats
    // at offsets 0, 4 and 16.
    const SplitCase cases[] = {
        {"one region", 0x1000, 2, 4, {0x2000}, {{0x1000, 2, 4, 0, true}}},
        {"8 beats of 8 bytes, 32 bytes below a boundary",
         0x17E0,
         3,
         8,
         {0x1800},
         {{0x17E0, 3, 4, 0, true}, {0x1800, 3, 4, 32, false}}},
        {"unaligned across a boundary: single bytes where not whole beats",
         0x17FE,
         2,
         4,
         {0x1800},
         {{0x17FE, 0, 2, 0, true}, {0x1800, 0, 14, 2, false}}},
        {"three regions, the middle one whole beats",
         0x17F8,
         2,
         6,
         {0x17FC, 0x1808},
         {{0x17F8, 2, 1, 0, true}, {0x17FC, 2, 3, 4, false}, {0x1808, 2, 2, 16, true}}},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.title);
        // The beat count is widened before the shift; 8 beats of size 3 give 64 bytes.
        std::vector<uint8_t> data(size_t{c.beats} << c.size);
        FakeSplit split;
        split.boundaries = c.boundaries;
        split.data = data.data();
        EXPECT_EQ(split.run(c.address, requestOf(c.size, c.beats, data.data())), Tx_Result::OK);
        EXPECT_EQ(split.pieces, c.expected);
    }
}

TEST(RegionSplit, NoBeatsNoSizeOrAHugeBeatIssueNothing) {
    uint8_t data[8] = {};
    struct Case {
        int32_t size;
        uint32_t beats;
        Tx_Result result;
    };
    // A zero beat count decides before the size does: -1 with no beats gives WONTPREFETCH, with
    // two beats OK. Size 13 would be one beat of 8192 bytes.
    for (const Case& c : {Case{2, 0, Tx_Result::WONTPREFETCH}, Case{-1, 0, Tx_Result::WONTPREFETCH},
                          Case{-1, 2, Tx_Result::OK}, Case{13, 1, Tx_Result::ABORT}}) {
        FakeSplit split;
        EXPECT_EQ(split.run(0x1000, requestOf(c.size, c.beats, data)), c.result) << c.size << "/" << c.beats;
        EXPECT_TRUE(split.pieces.empty());
    }
}

TEST(RegionSplit, AFailingPieceEndsTheTransactionWithItsResult) {
    uint8_t data[24] = {};
    FakeSplit split;
    // 24 bytes make three pieces of 8, and the second is the one that fails.
    split.boundaries = {0x1008, 0x1010};
    split.failAt = 0x1008;
    EXPECT_EQ(split.run(0x1000, requestOf(2, 6, data)), Tx_Result::ABORT);
    ASSERT_EQ(split.pieces.size(), 2u) << "the third piece is not issued";
}

TEST(RegionSplit, PieceResultsFoldIntoTheTransactionBeatsByBytePosition) {
    // Four beats of 4 bytes whose first piece is 6 bytes: both pieces go
    // out as single bytes, ten and six codes for a four-entry array.
    uint8_t data[16] = {};
    uint8_t status[8];
    std::memset(status, 0xEE, sizeof status);
    FakeSplit split;
    split.boundaries = {0x1006};
    // Byte 10 of the transaction, entry 4 of the second piece, which starts at byte 6. Folded by
    // position it lands in beat 10 / 4 = 2.
    split.abortByte = 0x100A;
    // The result stays OK because both pieces return OK; an ABORT among the codes does not change
    // it.
    EXPECT_EQ(split.run(0x1000, requestOf(2, 4, data, status)), Tx_Result::OK);
    ASSERT_EQ(split.pieces.size(), 2u);
    EXPECT_EQ(split.pieces[0].beats, 6u);
    EXPECT_EQ(split.pieces[1].beats, 10u);
    // 1 is OK and 2 is ABORT. Beat 1 takes two codes from each piece, and the four 0xEE bytes show
    // that nothing was written past the array.
    const uint8_t expected[8] = {1, 1, 2, 1, 0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_EQ(std::memcmp(status, expected, sizeof status), 0)
        << int(status[0]) << int(status[1]) << int(status[2]) << int(status[3]) << int(status[4]);
}

TEST(RegionSplit, PiecesInWholeBeatsKeepTheirCodesInPlace) {
    uint8_t data[32] = {};
    uint8_t status[5];
    std::memset(status, 0xEE, sizeof status);
    FakeSplit split;
    split.boundaries = {0x1010};
    // The second piece starts at 0x1010 with 8-byte beats, so this is its second entry and beat 3
    // of the transaction.
    split.abortByte = 0x1018;
    split.run(0x1000, requestOf(3, 4, data, status));
    const uint8_t expected[5] = {1, 1, 1, 2, 0xEE};
    EXPECT_EQ(std::memcmp(status, expected, sizeof status), 0);
}

TEST(RegionSplit, ATransactionWithoutAResultArrayGivesItsPiecesNone) {
    uint8_t data[16] = {};
    FakeSplit split;
    split.boundaries = {0x1006};
    split.run(0x1000, requestOf(2, 4, data));
    // Both pieces go out as single bytes, yet without an array to fold into they get no temporary
    // one either.
    EXPECT_EQ(split.statusGiven, std::vector<bool>({false, false}));
}

}  // namespace
