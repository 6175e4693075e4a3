/*
 * Checks the readers for comma-separated numbers and ranges, and the one that turns ranges into a
 * bit set with error reports. The list readers store what they could read and return a stop
 * position: the end argument exactly as passed if all was read, otherwise the place of the
 * problem. The bit set reader adds a second level of checks, since a list with correct syntax can
 * still hold descending or too large ranges. It reports these as text and returns no bits on
 * failure.
 */
#include "runtime/text/number_list.h"
#include "tests/runtime/text_test_support.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using runtime_text_test::npos;

TEST(ParseNumberList, ReadsNumbersAndStopsAtTheFault) {
    struct Case {
        const char* text;
        std::vector<uint64_t> numbers;
        size_t stop;
    };
    // A comma counts only if a number follows, so "1, x" stops at 1, on the comma. In "1 2" the
    // blank is skipped and the stop is the second number. Blank text is a valid empty list. 2^64
    // does not fit and is refused, whereas parseSizedInteger wraps it to 0.
    const Case cases[] = {
        {"1, 2,3", {1, 2, 3}, npos},
        {"0x10 , 010", {16, 8}, npos},
        {"1, x", {1}, 1},
        {"1,", {1}, 1},
        {"1, ", {1}, 1},
        {"", {}, npos},
        {"   ", {}, npos},
        {"x", {}, 0},
        {"1 2", {1}, 2},
        {"5;", {5}, 1},
        {"18446744073709551616", {}, 0},
    };
    for (const Case& c : cases) {
        std::vector<uint64_t> out;
        EXPECT_EQ(glr::parseNumberList(c.text, out, 0, npos), c.stop) << c.text;
        EXPECT_EQ(out, c.numbers) << c.text;
    }
}

using Ranges = std::vector<std::pair<uint64_t, uint64_t>>;

// Pairs can be compared and printed by the test macros without operators for NumberRange.
Ranges pairsOf(const std::vector<glr::NumberRange>& ranges) {
    Ranges out;
    for (const auto& r : ranges) out.emplace_back(r.first, r.last);
    return out;
}

TEST(ParseRangeList, ReadsRangesAndSingles) {
    struct Case {
        const char* text;
        Ranges ranges;
        size_t stop;
    };
    // A single number becomes a range with equal ends. If no number follows the dash, the first
    // one is kept as a single and the stop is the dash: "1-x" gives 1 to 1 and stop 1. "1, x"
    // stops at 3, on the "x", not on the comma as parseNumberList does. "10-3" is stored as
    // written; its order is not judged here.
    const Case cases[] = {
        {"1-10, 15, 22-23", {{1, 10}, {15, 15}, {22, 23}}, npos},
        {"1 - 10", {{1, 10}}, npos},
        {"1-x", {{1, 1}}, 1},
        {"1-", {{1, 1}}, 1},
        {"1,", {{1, 1}}, 1},
        {"1, ", {{1, 1}}, 1},
        {"1, x", {{1, 1}}, 3},
        {"1-2-3", {{1, 2}}, 3},
        {"1-2, 4", {{1, 2}, {4, 4}}, npos},
        {"1-2,", {{1, 2}}, 3},
        {"3;", {{3, 3}}, 1},
        {"10-3", {{10, 3}}, npos},
        {"", {}, npos},
        {"  ", {}, npos},
        {"q", {}, 0},
    };
    for (const Case& c : cases) {
        std::vector<glr::NumberRange> out;
        EXPECT_EQ(glr::parseRangeList(c.text, out, 0, npos), c.stop) << c.text;
        EXPECT_EQ(pairsOf(out), c.ranges) << c.text;
    }
}

TEST(ParseRangeList, ReturnsTheEndArgumentAsPassed) {
    std::vector<glr::NumberRange> out;
    // The end of 5 cuts the text to "1-3,9", so the letters behind it are no error.
    EXPECT_EQ(glr::parseRangeList("1-3,9xyz", out, 0, 5), 5u);
    EXPECT_EQ(pairsOf(out), (Ranges{{1, 3}, {9, 9}}));
    out.clear();
    // The text has just 4 characters, but 40 comes back, so a caller can test for success by
    // comparing with the end it passed.
    EXPECT_EQ(glr::parseRangeList("ab 4", out, 3, 40), 40u);
    EXPECT_EQ(pairsOf(out), (Ranges{{4, 4}}));
}

TEST(ParseOptionalRangeList, UsesTheCallersRangeCharacter) {
    std::vector<glr::OptionalRange> out;
    EXPECT_EQ(glr::parseOptionalRangeList("1:4, 7, 0x10 : 0x12", ':', out, 0, npos), npos);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_TRUE(out[0].hasLast);
    EXPECT_EQ(out[0].first, 1u);
    EXPECT_EQ(out[0].last, 4u);
    EXPECT_FALSE(out[1].hasLast);
    EXPECT_EQ(out[1].first, 7u);
    // Without a second number last is 0, not a copy of first as in parseRangeList, so hasLast must
    // be tested before last is used.
    EXPECT_EQ(out[1].last, 0u);
    EXPECT_EQ(out[2].first, 16u);
    EXPECT_EQ(out[2].last, 18u);
    out.clear();
    // With ':' as the range character, a dash is left-over text after the 1.
    EXPECT_EQ(glr::parseOptionalRangeList("1-4", ':', out, 0, npos), 1u);
}

struct BitSetResult {
    bool ok;
    size_t stop;
    std::vector<bool> bits;
    std::string report;
};

BitSetResult readBitSet(const std::string& text, uint32_t maximum, bool strict) {
    BitSetResult r;
    r.bits.assign(3, true);  // emptied by the reader
    std::ostringstream os;
    std::tie(r.ok, r.stop) = glr::parseRangeBitSet(r.bits, os, "cpus", text, maximum, strict, 0, npos);
    r.report = os.str();
    return r;
}

// The highest listed bit must be below size, since operator[] does not check it.
std::vector<bool> bitsSet(size_t size, std::initializer_list<size_t> set) {
    std::vector<bool> bits(size);
    for (size_t b : set) bits[b] = true;
    return bits;
}

TEST(ParseRangeBitSet, SetsBitsAndReportsFaults) {
    struct Case {
        const char* text;
        uint32_t maximum;
        bool strict;
        bool ok;
        std::vector<bool> bits;
        const char* report;
    };
    // The vector is just long enough for its highest bit: "1-3, 5" gives 6 entries. Without
    // strict, both ends are lowered to the maximum, so "9" with maximum 7 sets bit 7. In strict
    // mode each bad range gets its own report, and the good "1" beside them is dropped too. The
    // last row would yield just bit 0 if 2^32 were cut to 32 bits before the comparison.
    const Case cases[] = {
        {"1-3, 5", 7, true, true, bitsSet(6, {1, 2, 3, 5}), ""},
        {"5-9", 7, false, true, bitsSet(8, {5, 6, 7}), ""},
        {"9", 7, false, true, bitsSet(8, {7}), ""},
        {"", 7, true, true, {}, ""},
        {"10-3",
         15,
         true,
         false,
         {},
         "Failed to parse cpus:-\n     10-3\nThe range 10-3 is not an ascending range.\n"},
        {"5-9",
         7,
         true,
         false,
         {},
         "Failed to parse cpus:-\n     5-9\nThe range 5-9 specifies a maximum greater than 7.\n"},
        {"9",
         7,
         true,
         false,
         {},
         "Failed to parse cpus:-\n     9\nThe range 9 specifies a maximum greater than 7.\n"},
        {"1, 9, 2-1",
         7,
         true,
         false,
         {},
         "Failed to parse cpus:-\n     1, 9, 2-1\nThe range 9 specifies a maximum greater than 7.\n"
         "Failed to parse cpus:-\n     1, 9, 2-1\nThe range 2-1 is not an ascending range.\n"},
        {"0-4294967296", 3, false, true, bitsSet(4, {0, 1, 2, 3}), ""},
    };
    for (const Case& c : cases) {
        const BitSetResult r = readBitSet(c.text, c.maximum, c.strict);
        EXPECT_EQ(r.ok, c.ok) << c.text;
        // The stop is npos even for refused ranges, because their syntax was read to the end.
        EXPECT_EQ(r.stop, npos) << c.text;
        EXPECT_EQ(r.bits, c.bits) << c.text;
        EXPECT_EQ(r.report, c.report) << c.text;
    }
}

TEST(ParseRangeBitSet, PointsAtSyntaxErrors) {
    const BitSetResult r = readBitSet("1-3, x", 7, true);
    EXPECT_FALSE(r.ok);
    // The echo is indented by five, so stop 5 puts the caret after ten spaces. The valid 1-3 does
    // not survive in the bits.
    EXPECT_EQ(r.stop, 5u);
    EXPECT_TRUE(r.bits.empty());
    EXPECT_EQ(r.report,
              "Failed to parse cpus:-\n"
              "     1-3, x\n"
              "          ^\n"
              "Expecting a list of numbers like:-\n"
              "     1-10, 15, 22-23\n");
}

TEST(ParseRangeBitSet, EscapesControlBytesUnderTheCaret) {
    struct Case {
        const char* text;
        const char* echo;  // the echo line and the caret line
    };
    // The caret counts printed columns. In the first row the stop is byte 3, but the newline
    // before it prints as four characters, so the caret stands after 5 + 2 + 4 = 11 spaces.
    const Case cases[] = {
        {"1,\nx", "     1,\\x0ax\n           ^\n"},
        {"1-3\x1b", "     1-3\\x1b\n        ^\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(readBitSet(c.text, 7, true).report, std::string("Failed to parse cpus:-\n") + c.echo +
                                                          "Expecting a list of numbers like:-\n"
                                                          "     1-10, 15, 22-23\n")
            << c.echo;
    }
}

TEST(ParseRangeBitSet, EchoesOnlyTheGivenRange) {
    std::vector<bool> bits;
    std::ostringstream os;
    // The stop stays an offset into the whole text, 6, while the caret is placed relative to the
    // echoed part: 6 - 5 = 1 column after the indentation.
    const auto r = glr::parseRangeBitSet(bits, os, "n", "mask=2-x;", 7, true, 5, 8);
    EXPECT_FALSE(r.first);
    EXPECT_EQ(r.second, 6u);
    EXPECT_EQ(os.str(),
              "Failed to parse n:-\n"
              "     2-x\n"
              "      ^\n"
              "Expecting a list of numbers like:-\n"
              "     1-10, 15, 22-23\n");
}

}  // namespace
