// The built-in font rendered for one colour pair: a sheet of 4 x 24 glyph cells.
#pragma once

#include "hostio/vis/sdl_library.h"

#include <cstdint>

struct VisFont {
    static constexpr uint16_t kAdvance = 6;
    static constexpr uint16_t kLineHeight = 10;
    static constexpr uint16_t kGlyphWidth = 7;
    static constexpr uint16_t kGlyphHeight = 8;
    static constexpr int kSheetColumns = 4;

    SDL_Surface* sheet = nullptr;
    uint16_t advance = kAdvance;
    uint16_t lineHeight = kLineHeight;
    uint16_t glyphWidth = kGlyphWidth;
    uint16_t glyphHeight = kGlyphHeight;
};

// A 28 x 192 sheet in the window surface's masks with every glyph drawn in
// `foreground` on `background`; null when SDL cannot make the surface.
SDL_Surface* makeGlyphSheet(const SDLLibrary& sdl, const SDL_PixelFormat& format, uint32_t foreground,
                            uint32_t background);
// The sheet rectangle of character `c` (33 to 126).
SDL_Rect glyphSource(unsigned char c);
