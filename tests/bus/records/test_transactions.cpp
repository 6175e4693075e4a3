/*
 * Checks the bus records by their visible results: result codes printed and merged, attribute sets
 * ordered, whole transactions printed as one line of text, and return data stored into a caller's
 * buffer. A transaction is built from an address, a RequestRecord and an optional
 * TransactionAttributes, and a null attribute pointer must behave like a default record. The
 * printer tests compare the entire line, so a changed field order, width or suffix fails them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <iomanip>
#include <sstream>
#include <string>

#include "bus/records/transactions.h"
#include "bus/records/tx_result.h"

namespace {

using qfx::ReadTransaction;
using qfx::RequestRecord;
using qfx::TransactionAttributes;
using qfx::Tx_Result;
using qfx::WriteTransaction;

TEST(TxResult, PrintsNamesAndUnknownForGapsAndLargeCodes) {
    // 4 is a hole among the named codes, 11 the first code past them and 0xFFFFFFFF the largest,
    // so the lookup has to handle both a hole and an index far beyond its names.
    const std::pair<uint32_t, const char*> cases[] = {
        {0, "Undefined"},         {1, "OK"},           {2, "ABORT"},           {3, "WAIT"},
        {4, "Unknown"},           {5, "WONTPREFETCH"}, {6, "DECODEABORT"},     {7, "EXCLUSIVEABORT"},
        {8, "ALIGNMENTABORT"},    {9, "TRANSFAULT"},   {10, "RESET_OCCURRED"}, {11, "Unknown"},
        {0xFFFFFFFFu, "Unknown"},
    };
    for (const auto& [code, name] : cases) {
        std::ostringstream os;
        os << Tx_Result(code);
        EXPECT_EQ(os.str(), name) << code;
    }
}

TEST(TxResult, CombineResponsesKeepsExclusiveAbortOverSuccessOnly) {
    struct Case {
        uint32_t first, second, expected;
    };
    // An exclusive abort (7) outlasts 0 and 1 but gives way to ABORT (2) in either order: {7, 2}
    // and {2, 7} both give 2.
    const Case cases[] = {
        {7, 1, 7}, {7, 0, 7}, {7, 2, 2}, {1, 7, 7}, {2, 7, 2}, {0, 5, 5}, {1, 1, 1}, {6, 1, 6},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qfx::combineResponses(Tx_Result(c.first), Tx_Result(c.second)).status, c.expected)
            << c.first << "," << c.second;
}

TEST(TransactionAttributes, OrderComparesFlagsThenUserValueThenMasterIdThenContext) {
    // Initialisers run flags, master id, user value, context, but the user value is compared
    // before the master id. {1, 0, 6, 0} has a smaller master id than this record and must still
    // be greater.
    const TransactionAttributes base{1, 5, 5, 5};
    EXPECT_LT(base, (TransactionAttributes{2, 0, 0, 0}));  // flags decide first
    EXPECT_LT(base, (TransactionAttributes{1, 0, 6, 0}));  // then the user value
    EXPECT_LT(base, (TransactionAttributes{1, 6, 5, 0}));  // then the master id
    EXPECT_LT(base, (TransactionAttributes{1, 5, 5, 6}));  // then the context
    EXPECT_FALSE(base < base);
    const TransactionAttributes defaults;
    EXPECT_EQ(defaults.masterId, 0xFFFFFFFFu);
    EXPECT_EQ(defaults.flags, 0u);
}

struct LineCase {
    uint32_t flags;
    uint64_t userValue;
    const char* expected;
};

std::string printRead(uint64_t address, RequestRecord& record, const TransactionAttributes* attributes) {
    std::ostringstream os;
    os << ReadTransaction(address, &record, attributes);
    return os.str();
}

TEST(TransactionPrinter, PrintsTheLineWithSecurityTranslationAndUserSuffixes) {
    // Bit 11 alone gives ns, bit 26 alone rt, both rl, neither s. Bits 21 and 24 each have a
    // suffix, but together they print TransFaultFlow instead. A zero user value prints nothing,
    // and 0x50000002A loses the 5 above bit 31. In the last row 0x5A becomes ic1010 from its low
    // nibble and oc0101 from its high one.
    const LineCase cases[] = {
        {0x0C00, 0, "id:0-ns-0000000000001000-4Bx1-iNP-ic0000-oc0000"},
        {(1u << 26) | (1u << 11), 0, "id:0-rl-0000000000001000-4Bx1-iRLp-ic0000-oc0000"},
        {1u << 26, 0, "id:0-rt-0000000000001000-4Bx1-iRTp-ic0000-oc0000"},
        {(1u << 24) | (1u << 21), 0, "id:0-s-0000000000001000-4Bx1-iSp-ic0000-oc0000-TransFaultFlow"},
        {1u << 21, 0, "id:0-s-0000000000001000-4Bx1-iSp-ic0000-oc0000-ATSTranslatedAccess"},
        {1u << 24, 0, "id:0-s-0000000000001000-4Bx1-iSp-ic0000-oc0000-NonStallable"},
        {0, 0x50000002Aull, "id:0-s-0000000000001000-4Bx1-iSp-ic0000-oc0000-u2a"},
        {(1u << 12) | (1u << 20) | (1u << 17) | 0x5A | (1u << 21), 0x2A,
         "id:0-s-0000000000001000-4Bx1-ISp-lock-excl-ic1010-oc0101-u2a-ATSTranslatedAccess"},
    };
    RequestRecord record;
    record.size = 2;
    record.beats = 1;
    for (const LineCase& c : cases) {
        const TransactionAttributes attributes{c.flags, 0, c.userValue, 0};
        EXPECT_EQ(printRead(0x1000, record, &attributes), c.expected) << std::hex << c.flags;
    }
}

TEST(TransactionPrinter, KeepsTheStreamFormatAndLeavesDecimalAfterTheUserId) {
    RequestRecord record;  // size -1 prints a zero beat size
    record.beats = 3;
    const TransactionAttributes attributes{0, 7, 0xabc, 0};
    std::ostringstream os;
    os << std::setfill('*') << std::showbase << std::uppercase << std::hex;
    // The trailing 26 shows the base the printer leaves behind: in hexadecimal it would read 0X1A
    // here.
    os << WriteTransaction(0xFFFF0000FFFF0000ull, &record, &attributes) << ' ' << 26;
    EXPECT_EQ(os.str(), "id:7-s-ffff0000ffff0000-0Bx3-iSp-ic0000-oc0000-uabc 26");
    EXPECT_EQ(os.fill(), '*');
}

TEST(TransactionPrinter, PrintsAMissingAttributeRecordAsTheDefaultRecord) {
    RequestRecord record;
    record.size = 3;
    record.beats = 2;
    EXPECT_EQ(printRead(0x40, record, nullptr), "id:4294967295-s-0000000000000040-8Bx2-iSp-ic0000-oc0000");
}

TEST(ReadTransaction, SetReturnData32StoresTheBytesOfTheAddressedLanes) {
    struct Case {
        uint64_t address;
        int32_t size;
        std::vector<uint8_t> expected;
    };
    // The address's offset in its word picks the first byte, counted from the value's low end, and
    // 1 << size the number of bytes. 0x1002 with size 1 takes bytes 2 and 3 of 0x11223344, so 0x22
    // and 0x11 land at the start of the buffer.
    const Case cases[] = {
        {0x1002, 0, {0x22, 0xEE, 0xEE, 0xEE}},  {0x1000, 1, {0x44, 0x33, 0xEE, 0xEE}},
        {0x1002, 1, {0x22, 0x11, 0xEE, 0xEE}},  {0x1000, 2, {0x44, 0x33, 0x22, 0x11}},
        {0x1004, -1, {0xEE, 0xEE, 0xEE, 0xEE}},
    };
    for (const Case& c : cases) {
        uint8_t buffer[4];
        // 0xEE marks bytes that must stay untouched; with size -1 that is the whole buffer.
        std::memset(buffer, 0xEE, sizeof buffer);
        RequestRecord record;
        record.data = buffer;
        record.size = c.size;
        ReadTransaction(c.address, &record, nullptr).setReturnData32(0x11223344);
        EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 4), c.expected) << c.address << " size " << c.size;
    }
}

TEST(Transaction, AccessorsReadTheRecords) {
    uint8_t byte = 0;
    RequestRecord record;
    record.data = &byte;
    record.size = 1;
    const TransactionAttributes attributes{0x123, 0, 0, 0};
    const WriteTransaction tx(0x10, &record, &attributes);
    EXPECT_EQ(tx.getAccessWidth(), 2u);
    EXPECT_EQ(tx.getAttributeFlags(), 0x123u);
    EXPECT_EQ(tx.getData(), &byte);
    EXPECT_EQ(WriteTransaction(0x10, &record, nullptr).getAttributeFlags(), 0u);
}

}  // namespace
