// The built-in 7 x 8 bitmap font: one glyph per printable ASCII character.
#pragma once

#include <array>
#include <cstdint>

namespace assets {

constexpr int kBuiltinFontFirstChar = 32;
constexpr int kBuiltinFontGlyphCount = 95;  // characters 32 to 126
constexpr int kBuiltinFontGlyphRows = 8;

// One byte per pixel row from the top; bit 6 - k is the pixel in column k
// (k = 0 leftmost), bit 7 is unused.
using BuiltinGlyph = std::array<uint8_t, kBuiltinFontGlyphRows>;

extern const std::array<BuiltinGlyph, kBuiltinFontGlyphCount> kBuiltinFont;

}  // namespace assets
