/*
 * Checks two writers of descending ranges. One takes the set bits of a mask, the other is fed a
 * presence flag per value from the highest down; both join neighbours as high-low and put a comma
 * and a blank between runs.
 */
#include "runtime/text/range_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace {

TEST(WriteBitRanges, WritesDescendingRuns) {
    struct Case {
        uint64_t mask;
        const char* text;
    };
    const Case cases[] = {
        {0, ""},         {1, "0"},           {3, "1-0"},     {0xF000000000000021ull, "63-60, 5, 0"},
        {~0ull, "63-0"}, {1ull << 63, "63"}, {0x0A, "3, 1"},
    };
    for (const Case& c : cases) {
        std::ostringstream os;
        os << std::hex;  // numbers are decimal whatever the stream says
        glr::writeBitRanges(os, c.mask);
        EXPECT_EQ(os.str(), c.text) << c.mask;
    }
}

std::string printRanges(int32_t count, std::initializer_list<int32_t> present) {
    std::ostringstream os;
    glr::RangeListPrinter printer(os, count);
    // The printer is told no values, so the order of the calls carries them: the first add stands
    // for count - 1.
    for (int32_t v = count - 1; v >= 0; --v) {
        printer.add(std::find(present.begin(), present.end(), v) != present.end());
    }
    printer.add(true);  // beyond the count: ignored
    // Taken while the printer still lives, so the last run must be complete without its
    // destructor.
    return os.str();
}

TEST(RangeListPrinter, PrintsPresentValuesAsRanges) {
    EXPECT_EQ(printRanges(16, {15, 14, 13, 12, 11, 10, 9, 8, 3}), "15-8, 3");
    EXPECT_EQ(printRanges(4, {}), "");
    EXPECT_EQ(printRanges(4, {0}), "0");
    EXPECT_EQ(printRanges(4, {1, 0}), "1-0");
    EXPECT_EQ(printRanges(4, {3, 2, 1, 0}), "3-0");
    EXPECT_EQ(printRanges(5, {4, 2, 0}), "4, 2, 0");
    EXPECT_EQ(printRanges(0, {}), "");
}

}  // namespace
