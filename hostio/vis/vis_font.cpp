/*
 * Draws the built-in font into a sheet of fixed cells and locates a character's cell in it. Both
 * functions place a glyph by the same arithmetic, column index % 4 and row index / 4, so a change
 * of layout must be made in both.
 */
#include "hostio/vis/vis_font.h"

#include "assets/builtin_font.h"

namespace {

constexpr int kSheetRows = 24;

}  // namespace

SDL_Surface* makeGlyphSheet(const SDLLibrary& sdl, const SDL_PixelFormat& format, uint32_t foreground,
                            uint32_t background) {
    SDL_Surface* sheet = sdl.SDL_CreateRGBSurface(0, VisFont::kSheetColumns * VisFont::kGlyphWidth,
                                                  kSheetRows * VisFont::kGlyphHeight, 32, format.Rmask,
                                                  format.Gmask, format.Bmask, format.Amask);
    if (!sheet) return nullptr;
    for (int i = 0; i < assets::kBuiltinFontGlyphCount; ++i) {
        const int left = (i % VisFont::kSheetColumns) * VisFont::kGlyphWidth;
        const int top = (i / VisFont::kSheetColumns) * VisFont::kGlyphHeight;
        for (int row = 0; row < VisFont::kGlyphHeight; ++row) {
            const uint8_t bits = assets::kBuiltinFont[i][row];
            for (int column = 0; column < VisFont::kGlyphWidth; ++column) {
                SDL_Rect pixel{left + column, top + row, 1, 1};
                // Bit 6 is the leftmost of the seven columns and bit 0 the rightmost; bit 7 is
                // ignored.
                const bool set = bits & (1u << (6 - column));
                sdl.SDL_FillRect(sheet, &pixel, set ? foreground : background);
            }
        }
    }
    return sheet;
}

// With 33 as the first character, 'A' (65) has index 32 and so the cell at x 0, y 64.
SDL_Rect glyphSource(unsigned char c) {
    const int index = c - assets::kBuiltinFontFirstChar;
    return {(index % VisFont::kSheetColumns) * VisFont::kGlyphWidth,
            (index / VisFont::kSheetColumns) * VisFont::kGlyphHeight, VisFont::kGlyphWidth,
            VisFont::kGlyphHeight};
}
