/*
 * Compares the identification bytes the helper builds with literal byte lists, first for whole
 * blocks and then field by field, and checks the lookup of single registers by offset. The twelve
 * bytes stand for twelve registers four bytes apart, so byte i answers at offset 0xFD0 + 4 * i.
 */
#include <gtest/gtest.h>

#include "peripherals/common/identification.h"

namespace {

using loom::periph::DesignerLayout;
using loom::periph::IdentificationValues;

struct Block {
    const char* name;
    IdentificationValues values;
    std::array<uint8_t, 12> bytes;  // 0xFD0 .. 0xFFC as the blocks list them
};

// The layouts differ in their fixed bits: in the rows below JEP gives 5 in the low half of byte 0,
// 7 in the high half of byte 5 and 0xA in the low half of byte 6, where OLD gives 0, 0xC and 5.
constexpr auto JEP = DesignerLayout::Jep106;
constexpr auto OLD = DesignerLayout::DesignerByte;

// Each block whose raw identification bytes are listed, against the helper.
const Block BLOCKS[] = {
    {"UART", {0x821, 1, 0x00, 0, JEP}, {0x05, 0, 0, 0, 0x21, 0x78, 0x1A, 0x00, 0x0D, 0xF0, 0x05, 0xB1}},
    {"0x820 block",
     {0x820, 1, 0x00, 0, JEP},
     {0x05, 0, 0, 0, 0x20, 0x78, 0x1A, 0x00, 0x0D, 0xF0, 0x05, 0xB1}},
    {"0x826 block",
     {0x826, 1, 0x00, 0, JEP},
     {0x05, 0, 0, 0, 0x26, 0x78, 0x1A, 0x00, 0x0D, 0xF0, 0x05, 0xB1}},
    {"0x855 block",
     {0x855, 0, 0x00, 0, JEP},
     {0x05, 0, 0, 0, 0x55, 0x78, 0x0A, 0x00, 0x0D, 0xF0, 0x05, 0xB1}},
    {"0x856 block, type 4",
     {0x856, 1, 0x00, 0, JEP},
     {0x05, 0, 0, 0, 0x56, 0x78, 0x1A, 0x00, 0x0D, 0xF0, 0x05, 0xB1}},
    {"timer", {0x822, 1, 0x00, 0, JEP}, {0x05, 0, 0, 0, 0x22, 0x78, 0x1A, 0x00, 0x0D, 0xF0, 0x05, 0xB1}},
    {"DMA controller",
     {0x417, 1, 0x0A, 0, OLD},
     {0x00, 0, 0, 0, 0x17, 0xC4, 0x15, 0x0A, 0x0D, 0xF0, 0x05, 0xB1}},
};

TEST(Identification, ListedBlocksMatchTheHelper) {
    for (const Block& block : BLOCKS) {
        EXPECT_EQ(loom::periph::identificationBytes(block.values), block.bytes) << block.name;
    }
}

TEST(Identification, CountAndPidr3LandInTheirBytes) {
    // Every field has its own value so that a swapped field shows. 0xABC splits into 0xBC in byte
    // 4 and 0xA in the low half of byte 5, and 0xF fills the high half of byte 6.
    const auto bytes = loom::periph::identificationBytes({0xABC, 0xF, 0x7E, 0x3, JEP});
    EXPECT_EQ(bytes[0], 0x35);  // 4 KB count in bits 7:4 of PIDR4
    EXPECT_EQ(bytes[4], 0xBC);
    EXPECT_EQ(bytes[5], 0x7A);
    EXPECT_EQ(bytes[6], 0xFA);
    EXPECT_EQ(bytes[7], 0x7E);
}

TEST(Identification, RegistersByOffset) {
    const IdentificationValues timer{0x822, 1, 0x00, 0, JEP};
    // 0xFE0 is byte (0xFE0 - 0xFD0) / 4 = 4, the low eight bits of 0x822.
    EXPECT_EQ(loom::periph::identificationRegister(timer, 0xFE0), 0x22u);
    EXPECT_EQ(loom::periph::identificationRegister(timer, 0xFFC), 0xB1u);
    EXPECT_TRUE(loom::periph::isIdentificationOffset(0xFD0));
    EXPECT_TRUE(loom::periph::isIdentificationOffset(0xFFC));
    // The refused offsets are the word just below the range, one inside it that is no multiple of
    // 4, and the first one past it.
    EXPECT_FALSE(loom::periph::isIdentificationOffset(0xFCC));
    EXPECT_FALSE(loom::periph::isIdentificationOffset(0xFE2));
    EXPECT_FALSE(loom::periph::isIdentificationOffset(0x1000));
}

}  // namespace
