/*
 * Checks the built-in font as data: 95 glyphs for characters 32 to 126, so a glyph's index is its
 * character code minus 32, with repeated shapes caught by a set.
 */
#include "assets/builtin_font.h"

#include <gtest/gtest.h>

#include <set>

TEST(BuiltinFont, NinetyFiveGlyphsWithBitSevenClearAndNoTwoPrintableAlike) {
    ASSERT_EQ(assets::kBuiltinFont.size(), 95u);
    std::set<assets::BuiltinGlyph> shapes;
    for (size_t i = 0; i < assets::kBuiltinFont.size(); ++i) {
        for (uint8_t row : assets::kBuiltinFont[i]) EXPECT_EQ(row & 0x80, 0) << "character " << i + 32;
        EXPECT_TRUE(shapes.insert(assets::kBuiltinFont[i]).second) << "character " << i + 32 << " repeats";
    }
    EXPECT_EQ(shapes.count(assets::BuiltinGlyph{}), 1u);  // the space, and only it, is blank
    EXPECT_EQ(assets::kBuiltinFont[0], assets::BuiltinGlyph{});
}
