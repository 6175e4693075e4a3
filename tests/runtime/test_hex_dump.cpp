/*
 * Checks the exact text that dumpHexBytes writes for short byte arrays, and that the stream's
 * formatting survives the call. A table drives the first test, with a fresh string stream for each
 * case so that no output carries over.
 */
#include "runtime/hex_dump.h"

#include <gtest/gtest.h>

#include <iomanip>
#include <sstream>
#include <vector>

namespace {

std::vector<uint8_t> counting(size_t n) {
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(i);
    return bytes;
}

TEST(HexDump, WritesTheBytesAsGiven) {
    const uint8_t three[] = {0x01, 0xAB, 0x10};
    const std::vector<uint8_t> seventeen = counting(17);
    const std::vector<uint8_t> sixteen = counting(16);
    // Seventeen bytes are one more than a row holds: the last goes to a new row that starts with
    // the four-space indent, hence five spaces before "10". Sixteen fill the row exactly and no
    // break follows.
    const struct {
        const uint8_t* bytes;
        size_t count;
        bool reverse;
        bool endLine;
        const char* expected;
    } cases[] = {
        {three, 3, false, false, " 01 ab 10"},
        {three, 3, true, true, " 10 ab 01\n"},
        {seventeen.data(), 17, false, false, " 00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f\n     10"},
        {seventeen.data(), 17, true, false, " 10 0f 0e 0d 0c 0b 0a 09 08 07 06 05 04 03 02 01\n     00"},
        {sixteen.data(), 16, false, false, " 00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f"},
        {three, 0, false, false, ""},
    };
    for (const auto& c : cases) {
        std::ostringstream out;
        dumpHexBytes(out, c.bytes, c.count, "    ", c.reverse, c.endLine);
        EXPECT_EQ(out.str(), c.expected);
    }
}

TEST(HexDump, RestoresTheStreamState) {
    std::ostringstream out;
    out << std::setfill('*') << std::uppercase << std::dec;
    const uint8_t bytes[] = {0xff};
    dumpHexBytes(out, bytes, 1, "", false, false);
    // With fill, case and base as set before the call, 255 in a width of four prints as "*255"; a
    // hex base left behind would give "**FF".
    out << std::setw(4) << 255;
    EXPECT_EQ(out.str(), " ff*255");
}

}  // namespace
