// Far-atomic records: building, checking, performing and printing them.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "bus/records/far_atomic.h"

namespace far_atomic {
namespace {

using Bytes = std::vector<uint8_t>;

// The size is that of one value, not of the operand bytes: a compare-and-swap passes 2 * size
// bytes, the compare value first and the replacement after it. The operand must hold as many bytes
// as init copies for the operation.
far_atomic_request_t makeRequest(far_atomic_op_t op, bool bigEndian, bool returnsPrior, const Bytes& operand,
                                 size_t size) {
    far_atomic_request_t request;
    request.init(op, bigEndian, returnsPrior, operand.data(), static_cast<uint8_t>(size));
    return request;
}

std::string printed(const far_atomic_request_t& request) {
    std::ostringstream os;
    os << request;
    return os.str();
}

// One operation on one memory location. Rows that expect ABORT give the same bytes for before and
// after, because a refused operation must leave memory alone.
struct PerformCase {
    const char* name;
    far_atomic_op_t op;
    bool bigEndian;
    Bytes operand;  // compare value then replacement for compare-and-swap
    Bytes before;   // its size is the operand size
    Bytes after;
    qfx::Tx_Result::Code response;
};

// Defined ahead of kPerformCases, which copies them while it is initialised; within one source
// file such objects are initialised in order of definition.
const Bytes k16Zero(16, 0x00);
const Bytes k16Ones(16, 0xFF);

// In the first row, operand 80 00 read big-endian is 0x8000, or -32768 when signed, so a signed
// max keeps the 1 in memory; read as unsigned it would be 32768 and would win. The big-endian
// carry row computes 0x000001FF + 1 = 0x00000200, and the 8-byte little-endian add carries out of
// byte 3 into byte 4. Bit clear computes memory & ~operand: FF with 0F gives F0.
const PerformCase kPerformCases[] = {
    {"2-byte big-endian signed max keeps 1 over -32768",
     atomic_signed_max,
     true,
     {0x80, 0x00},
     {0x00, 0x01},
     {0x00, 0x01},
     qfx::Tx_Result::OK},
    {"2-byte big-endian signed min",
     atomic_signed_min,
     true,
     {0x80, 0x00},
     {0x00, 0x01},
     {0x80, 0x00},
     qfx::Tx_Result::OK},
    {"2-byte little-endian unsigned max",
     atomic_unsigned_max,
     false,
     {0x00, 0x80},
     {0x01, 0x00},
     {0x00, 0x80},
     qfx::Tx_Result::OK},
    {"1-byte signed max", atomic_signed_max, false, {0x80}, {0x7F}, {0x7F}, qfx::Tx_Result::OK},
    {"1-byte unsigned min ignores the byte order",
     atomic_unsigned_min,
     true,
     {0x80},
     {0x7F},
     {0x7F},
     qfx::Tx_Result::OK},
    {"4-byte little-endian add wraps",
     atomic_add,
     false,
     {0x02, 0, 0, 0},
     {0xFF, 0xFF, 0xFF, 0xFF},
     {0x01, 0, 0, 0},
     qfx::Tx_Result::OK},
    {"4-byte big-endian add carries upwards",
     atomic_add,
     true,
     {0, 0, 0, 0x01},
     {0, 0, 0x01, 0xFF},
     {0, 0, 0x02, 0x00},
     qfx::Tx_Result::OK},
    {"8-byte little-endian add",
     atomic_add,
     false,
     {1, 0, 0, 0, 0, 0, 0, 0},
     {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0},
     {0, 0, 0, 0, 1, 0, 0, 0},
     qfx::Tx_Result::OK},
    {"8-byte big-endian signed min of negatives",
     atomic_signed_min,
     true,
     {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE},
     {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
     {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE},
     qfx::Tx_Result::OK},
    {"8-byte signed max against the most negative number",
     atomic_signed_max,
     false,
     {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80},
     {0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
     {0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
     qfx::Tx_Result::OK},
    {"bit clear", atomic_bit_clear, false, {0x0F, 0xF0}, {0xFF, 0xFF}, {0xF0, 0x0F}, qfx::Tx_Result::OK},
    {"exclusive or",
     atomic_exclusive_or,
     false,
     {0xFF, 0x00, 0x0F, 0xF0},
     {0xAA, 0xAA, 0xAA, 0xAA},
     {0x55, 0xAA, 0xA5, 0x5A},
     qfx::Tx_Result::OK},
    {"bit set", atomic_bit_set, false, {0x01}, {0x10}, {0x11}, qfx::Tx_Result::OK},
    {"swap", atomic_swap, false, {1, 2, 3, 4}, {9, 9, 9, 9}, {1, 2, 3, 4}, qfx::Tx_Result::OK},
    {"4-byte compare-and-swap succeeds",
     atomic_compare_and_swap,
     false,
     {9, 9, 9, 9, 1, 2, 3, 4},
     {9, 9, 9, 9},
     {1, 2, 3, 4},
     qfx::Tx_Result::OK},
    {"8-byte compare-and-swap fails but answers OK",
     atomic_compare_and_swap,
     false,
     {1, 0, 0, 0, 0, 0, 0, 0, 7, 7, 7, 7, 7, 7, 7, 7},
     {2, 0, 0, 0, 0, 0, 0, 0},
     {2, 0, 0, 0, 0, 0, 0, 0},
     qfx::Tx_Result::OK},
    {"16-byte bit set changes both halves",
     atomic_bit_set,
     false,
     {0x01, 0, 0, 0, 0, 0, 0, 0x80, 0x02, 0, 0, 0, 0, 0, 0, 0x40},
     k16Zero,
     {0x01, 0, 0, 0, 0, 0, 0, 0x80, 0x02, 0, 0, 0, 0, 0, 0, 0x40},
     qfx::Tx_Result::OK},
    {"16-byte bit clear", atomic_bit_clear, false, Bytes(16, 0x0F), k16Ones, Bytes(16, 0xF0),
     qfx::Tx_Result::OK},
    {"16-byte swap", atomic_swap, false, Bytes(16, 0x5A), k16Zero, Bytes(16, 0x5A), qfx::Tx_Result::OK},
    {"16-byte compare-and-swap fails on the second half", atomic_compare_and_swap, false,
     [] {
         // The compare value is zero except for byte 15, so its first eight bytes match the zeroed
         // memory and only the second half differs. An implementation that compared just the first
         // half would store 0x33 here.
         Bytes operand(32, 0x33);
         std::fill(operand.begin(), operand.begin() + 16, 0x00);
         operand[15] = 1;
         return operand;
     }(),
     k16Zero, k16Zero, qfx::Tx_Result::OK},
    {"16-byte compare-and-swap succeeds", atomic_compare_and_swap, false,
     [] {
         // The first 16 bytes, the compare value, stay zero and equal memory; the last 16 are the
         // replacement that must end up there.
         Bytes operand(32, 0x00);
         std::fill(operand.begin() + 16, operand.end(), 0x33);
         return operand;
     }(),
     k16Zero, Bytes(16, 0x33), qfx::Tx_Result::OK},
    {"16-byte add", atomic_add, false, Bytes(16, 1), k16Zero, k16Zero, qfx::Tx_Result::ABORT},
    {"16-byte exclusive or", atomic_exclusive_or, false, Bytes(16, 1), k16Zero, k16Zero,
     qfx::Tx_Result::ABORT},
    {"16-byte signed max", atomic_signed_max, false, Bytes(16, 1), k16Zero, k16Zero, qfx::Tx_Result::ABORT},
    {"3-byte add", atomic_add, false, {1, 0, 0}, {1, 2, 3}, {1, 2, 3}, qfx::Tx_Result::ABORT},
    {"metadata operation, 1 byte", atomic_metadata_op, false, {0xFF}, {0x12}, {0x12}, qfx::Tx_Result::OK},
    {"metadata operation, 16 bytes", atomic_metadata_op, false, Bytes(16, 1), k16Zero, k16Zero,
     qfx::Tx_Result::ABORT},
    {"free code",
     static_cast<far_atomic_op_t>(12),
     false,
     {1, 1, 1, 1},
     {0, 0, 0, 0},
     {0, 0, 0, 0},
     qfx::Tx_Result::ABORT},
};

TEST(FarAtomicPerform, Cases) {
    for (const PerformCase& c : kPerformCases) {
        SCOPED_TRACE(c.name);
        // The size comes from before, since the operand of a compare-and-swap is twice as long.
        // The prior value is requested for each row, so capture is also checked for the refused
        // operations.
        far_atomic_request_t request = makeRequest(c.op, c.bigEndian, true, c.operand, c.before.size());
        // A working copy, because c.before is still needed below as the expected prior value.
        Bytes memory = c.before;
        qfx::performFarAtomic(request, memory.data());
        EXPECT_EQ(memory, c.after);
        EXPECT_EQ(request.response(), qfx::Tx_Result(c.response));
        EXPECT_TRUE(request.priorCaptured);
        // The captured bytes must be what memory held before the operation, also when the
        // operation changed nothing or answered ABORT.
        EXPECT_EQ(Bytes(request.priorValue, request.priorValue + c.before.size()), c.before);
        EXPECT_FALSE(request.serviced);  // the caller marks it
    }
}

// The add turns 5 into 6 without recording the 5. The same memory then serves the
// compare-and-swap, whose prior value must therefore be 6.
TEST(FarAtomicPerform, CapturesThePriorValueOnlyWhenAsked) {
    far_atomic_request_t add = makeRequest(atomic_add, false, false, {1}, 1);
    Bytes memory{5};
    qfx::performFarAtomic(add, memory.data());
    EXPECT_FALSE(add.priorCaptured);
    EXPECT_EQ(memory, Bytes{6});

    // A compare-and-swap always asks for it.
    far_atomic_request_t cas = makeRequest(atomic_compare_and_swap, false, false, {1, 2}, 1);
    // makeRequest passed false for returnsPrior, so it is init that turns the flag on for this
    // operation.
    EXPECT_TRUE(cas.returnsPrior);
    // Compare value 1 does not match the stored 6, so the replacement 2 is not written. As a
    // failed comparison still answers OK, the prior value is what tells the requester that the
    // swap did not happen.
    qfx::performFarAtomic(cas, memory.data());
    EXPECT_TRUE(cas.priorCaptured);
    EXPECT_EQ(cas.priorValue[0], 6);
}

TEST(FarAtomicRecord, InitKeepsByteOrderOnlyForArithmeticCodes) {
    const Bytes operand{1, 2, 3, 4, 5, 6, 7, 8};
    // Walks through the free codes as well as the named ones, so init must also give defined
    // fields for operations that are later refused.
    for (uint32_t code = 0; code <= atomic_metadata_op; ++code) {
        const auto op = static_cast<far_atomic_op_t>(code);
        const far_atomic_request_t request = makeRequest(op, true, false, operand, 4);
        // Big-endian is requested for each code, but the flag may survive only for add and the
        // four min and max operations, whose result depends on how the bytes form a number. For
        // bitwise and swap operations it must be cleared.
        const bool ordered = code == atomic_add || (code >= atomic_signed_max && code <= atomic_unsigned_min);
        EXPECT_EQ(request.bigEndian != 0, ordered) << code;
        // The flag was passed as false, yet init forces it on from atomic_swap up to code 15, free
        // codes in that range included.
        EXPECT_EQ(request.returnsPrior != 0, code >= atomic_swap && code <= 15) << code;
        EXPECT_EQ(request.responseCode, 0u);
        // At size 4 a compare-and-swap takes 2 * 4 = 8 operand bytes. Other codes take 4, and the
        // bytes behind them must read as zero rather than as leftovers of the source.
        const Bytes expected = op == atomic_compare_and_swap ? operand : Bytes{1, 2, 3, 4, 0, 0, 0, 0};
        EXPECT_EQ(Bytes(request.operand, request.operand + 8), expected) << code;
    }
    const Bytes large(40, 0xEE);
    // A size of 17 is over the 16-byte limit, so init copies nothing and the whole 32-byte operand
    // stays zero. The source has 40 bytes, more than the 34 that a doubled size of 17 would cover.
    const far_atomic_request_t oversized = makeRequest(atomic_swap, false, false, large, 17);
    EXPECT_EQ(Bytes(oversized.operand, oversized.operand + 32), Bytes(32, 0));
}

// Arithmetic and exclusive-or stop at 8 bytes, while bit clear, bit set, swap and compare-and-swap
// also allow 16. The metadata operation accepts each size from 0 to 16, and the free codes 10, 15
// and 17 accept none.
TEST(FarAtomicRecord, WellFormedSizes) {
    struct Case {
        uint32_t op;
        std::vector<unsigned> goodSizes;
    };
    const Case cases[] = {
        {atomic_add, {1, 2, 4, 8}},
        {atomic_exclusive_or, {1, 2, 4, 8}},
        {atomic_signed_max, {1, 2, 4, 8}},
        {atomic_unsigned_min, {1, 2, 4, 8}},
        {atomic_bit_clear, {1, 2, 4, 8, 16}},
        {atomic_bit_set, {1, 2, 4, 8, 16}},
        {atomic_swap, {1, 2, 4, 8, 16}},
        {atomic_compare_and_swap, {1, 2, 4, 8, 16}},
        {atomic_metadata_op, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
        {10, {}},
        {15, {}},
        {17, {}},
    };
    for (const Case& c : cases) {
        for (unsigned size = 0; size <= 32; ++size) {
            // Zeroed and filled in by hand instead of through init, so the result depends on
            // isWellFormed's own check of code and size. Sizes run up to 32 to cover values beyond
            // the largest operand.
            far_atomic_request_t request{};
            request.operation = static_cast<uint8_t>(c.op);
            request.size = static_cast<uint8_t>(size);
            const bool good = std::find(c.goodSizes.begin(), c.goodSizes.end(), size) != c.goodSizes.end();
            EXPECT_EQ(request.isWellFormed(), good) << "code " << c.op << " size " << size;
        }
    }
}

// init leaves the response code at 0, which reads back as ABORT, so a request that no slave has
// answered cannot be taken for a success.
TEST(FarAtomicRecord, ResponseIsAbortUntilASlaveAnswers) {
    far_atomic_request_t request = makeRequest(atomic_add, false, false, {1}, 1);
    EXPECT_EQ(request.response(), qfx::Tx_Result(qfx::Tx_Result::ABORT));
    request.setResponse(qfx::Tx_Result::WONTPREFETCH);
    EXPECT_EQ(request.response(), qfx::Tx_Result(qfx::Tx_Result::WONTPREFETCH));
}

// Marks a copy as answered, leaving the argument's source unchanged. The code is stored raw, which
// allows values that have no named response.
far_atomic_request_t serviced(far_atomic_request_t request, uint32_t response) {
    request.serviced = 1;
    request.responseCode = response;
    return request;
}

TEST(FarAtomicRecord, PrintedForms) {
    // The add makes memory 6, but the printed form shows the operand 01 and the captured prior
    // value 05, not the result.
    far_atomic_request_t example = makeRequest(atomic_add, false, true, {1, 0, 0, 0}, 4);
    Bytes memory{5, 0, 0, 0};
    qfx::performFarAtomic(example, memory.data());
    example.serviced = 1;

    // The byte order appears only where init kept it, so the bit set made with big-endian prints
    // no "-be". An unserviced request ends in service-not-found, and an ill-formed one prints its
    // size instead of operand and response, even when it was serviced. Swap and compare-and-swap
    // print no returns-prior-value although their flag is set.
    const struct {
        far_atomic_request_t request;
        const char* text;
    } cases[] = {
        {example, "atomic_add-le- 01 00 00 00- 05 00 00 00-OK"},
        {makeRequest(atomic_signed_max, true, false, {0x80, 0x00}, 2),
         "atomic_signed_max-be- 80 00-service-not-found"},
        {makeRequest(atomic_bit_set, true, true, {0x0F}, 1),
         "atomic_bit_set- 0f-returns-prior-value-service-not-found"},
        {makeRequest(atomic_swap, false, false, {0xAB}, 1), "atomic_swap- ab-service-not-found"},
        {serviced(makeRequest(atomic_compare_and_swap, false, false, {1, 2, 3, 4}, 2), 2),
         "atomic_compare_and_swap-[cmp: 01 02 repl: 03 04]-SLVERR"},
        {serviced(makeRequest(atomic_metadata_op, false, false, {0xFF}, 1), 1), "atomic_metadata_op-OK"},
        {serviced(makeRequest(atomic_add, false, false, Bytes(16, 1), 16), 1),
         "atomic_add-le-NOT-WELL-FORMED-byte_size:16"},
        {makeRequest(static_cast<far_atomic_op_t>(12), false, false, {1}, 1),
         "<unknown>-NOT-WELL-FORMED-byte_size:1"},
    };
    for (const auto& c : cases) EXPECT_EQ(printed(c.request), c.text);
}

TEST(FarAtomicRecord, ResponseSuffixes) {
    // Code 0 adds no suffix even though the request was serviced, while codes without a name, such
    // as 3 and 11, print UNKNOWN-RESPONSE.
    const struct {
        uint32_t code;
        const char* suffix;
    } cases[] = {{0, ""},
                 {1, "-OK"},
                 {2, "-SLVERR"},
                 {5, "-WONT_PREFETCH"},
                 {6, "-DECERR"},
                 {7, "-EXABORT"},
                 {10, "-RESET_OCCURRED"},
                 {3, "-UNKNOWN-RESPONSE"},
                 {11, "-UNKNOWN-RESPONSE"}};
    for (const auto& c : cases) {
        EXPECT_EQ(printed(serviced(makeRequest(atomic_bit_set, false, false, {1}, 1), c.code)),
                  std::string("atomic_bit_set- 01") + c.suffix);
    }
}

// The halfword helper swaps inside each 16-bit half, 1122 to 2211 and 3344 to 4433, and keeps the
// halves in place; the other two reverse the whole word.
TEST(FarAtomicRecord, ByteOrderHelpers) {
    EXPECT_EQ(swapBytesInHalfwords(0x11223344u), 0x22114433u);
    EXPECT_EQ(reverseBytes32(0x11223344u), 0x44332211u);
    EXPECT_EQ(reverseBytes64(0x1122334455667788ull), 0x8877665544332211ull);
}

}  // namespace
}  // namespace far_atomic
