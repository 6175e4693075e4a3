// The packet dump: its layout against a golden text, and the filter that
// selects tags by whole elements.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "net/usernet/packet_dump.h"

namespace {

// Binary mode keeps every byte as it lies, so the comparison is exact. A file that cannot be
// opened reads as an empty text, which then fails the comparison in the test.
std::string usernetGolden(const std::string& name) {
    std::ifstream file(std::string(ZRK_USERNET_GOLDEN_DIR) + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST(UserNetDump, TwentyBytesMakeTwoLinesTheSecondPadded) {
    // The bytes sit on both edges of printable ASCII: 0x20 and 0x7e are the first and last
    // printable ones, 0x7f and 0x80 lie just past them.
    const uint8_t data[] = {0x00, 'H', 'e', 'l',  'l',  'o',  ',',  ' ',  'w',  'o',
                            'r',  'l', 'd', 0x7f, 0x20, 0x7e, 0x80, 0xff, 0x0a, 0x41};
    EXPECT_EQ(formatPacketDump(1234, "etherin", data, sizeof data), usernetGolden("dump_20_bytes.txt"));
    EXPECT_EQ(formatPacketDump(7, "arpin", data, 0), "#7 arpin:\n");
}

TEST(UserNetDump, TheFilterSelectsWholeElementsOnly) {
    const PacketDumpFilter two("etherin,tcpin");
    EXPECT_TRUE(two.selects("etherin"));
    EXPECT_TRUE(two.selects("tcpin"));
    EXPECT_FALSE(two.selects("ipv4in"));
    const PacketDumpFilter prefix("ether");
    EXPECT_FALSE(prefix.selects("etherin"));
    EXPECT_FALSE(prefix.selects("etherout"));
    // Even a tag equal to the empty filter text is not selected.
    EXPECT_FALSE(PacketDumpFilter("").selects(""));
}

}  // namespace
