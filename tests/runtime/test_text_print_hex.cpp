/*
 * Checks that printHex64 writes 0x and sixteen zero-padded lower-case digits whatever formatting
 * the stream carries, and that it hands the stream back with its flags, fill and width as they
 * were.
 */
#include "runtime/text/print_hex.h"

#include <gtest/gtest.h>

#include <iomanip>
#include <sstream>

namespace {

TEST(PrintHex64, SixteenLowerCaseDigitsWhateverTheStreamState) {
    struct Case {
        uint64_t value;
        const char* expected;
    };
    const Case cases[] = {
        {0, "0x0000000000000000"},
        {0x1000, "0x0000000000001000"},
        {0xDEADBEEFull, "0x00000000deadbeef"},
        {~0ull, "0xffffffffffffffff"},
    };
    for (const Case& c : cases) {
        std::ostringstream os;
        // A setting that leaked in would show: upper-case digits, a second prefix, or asterisks
        // filling the 18 characters up to 30.
        os << std::uppercase << std::showbase << std::left << std::setfill('*') << std::setw(30);
        glr::printHex64(os, c.value);
        EXPECT_EQ(os.str(), c.expected) << c.value;
    }
}

TEST(PrintHex64, RestoresFillWidthAndFlags) {
    std::ostringstream os;
    os << std::setfill('*') << std::setw(5) << std::dec;
    const auto flags = os.flags();
    glr::printHex64(os, 255);
    EXPECT_EQ(os.flags(), flags);
    EXPECT_EQ(os.fill(), '*');
    EXPECT_EQ(os.width(), 5);
    os << 42;  // the saved width and fill still apply to the next item
    EXPECT_EQ(os.str(), "0x00000000000000ff***42");
}

}  // namespace
