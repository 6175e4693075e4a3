// Render regions, push-button images and text on the dummy driver's surface.
#include "tests/hostio/vis/vis_fixture.h"

#include "assets/builtin_font.h"
#include "hostio/vis/sdl_push_button_region.h"
#include "hostio/vis/vis_bitmap.h"

#include <vector>

namespace vis_test {
namespace {

using SDLRegions = VisWindowTest;

TEST_F(SDLRegions, LockGivesTheClippedPixelsOfTheRegionAndTheRedrawOnce) {
    VisRenderRegion* above = vis_->createRenderRegion();
    // Rows -8 to 1 would overlap the window in two rows, yet lock is expected to refuse the whole
    // region.
    above->setRect(0, -8, 10, 10);
    VisRenderRegion* region = vis_->createRenderRegion();
    // The region ends at row 517 + 300 = 817, past the window's 777, so 777 - 517 = 260 rows
    // remain; its right edge, 480, fits.
    region->setRect(160, 517, 320, 300);
    openWindow(640, 777);
    EXPECT_EQ(above->lock(), nullptr) << "a negative y counts as outside";

    const VisPixelBuffer* first = region->lock();
    ASSERT_NE(first, nullptr);
    const SDL_Surface* surface = vis_->surface();
    EXPECT_EQ(first->width, 320u);
    EXPECT_EQ(first->height, 260u);  // cut at the window's bottom
    // Rows are stepped by the surface's pitch, which may include padding, and not by width times
    // pixel size. At four bytes per pixel the x offset adds 640 bytes.
    EXPECT_EQ(first->pixels, static_cast<uint8_t*>(surface->pixels) + 160 * surface->format->BytesPerPixel +
                                 517 * surface->pitch);
    EXPECT_EQ(first->pitch, surface->pitch);
    EXPECT_EQ(first->bytesPerPixel, surface->format->BytesPerPixel);
    EXPECT_EQ(first->redraw, 1) << "the window was drawn afresh by openWindow";
    region->unlock();
    const VisPixelBuffer* second = region->lock();
    ASSERT_NE(second, nullptr);
    // Nothing reopened the window between the two locks, so the redraw request must not be
    // reported again.
    EXPECT_EQ(second->redraw, 0);
    region->unlock();
    delete above;
    delete region;
}

TEST_F(SDLRegions, TextIsBlittedGlyphByGlyphOneRowBelowItsPosition) {
    openWindow(64, 40);
    VisRenderRegion* region = vis_->createRenderRegion();
    region->setRect(0, 0, 64, 40);
    // The width turns from 0 to 18 across the drawText call below: three characters at 6 pixels
    // each.
    EXPECT_EQ(region->textWidth("abc"), 0) << "no font yet";
    const uint32_t ink = region->mapRGB(255, 255, 255), paper = region->mapRGB(0, 0, 128);
    // The return value is the x position after the text: 10 + 3 * 6 = 28, the space included.
    EXPECT_EQ(region->drawText(ink, paper, "A b", 10, 20), 28);
    EXPECT_EQ(region->textWidth("abc"), 18);

    // The font table starts at the space, character 32, so 'A' (65) is entry 33. In each row byte
    // bit 6 is the leftmost of seven columns, and the rows start at 21, one below the y of 20
    // passed to drawText.
    auto expectGlyph = [&](char c, int left) {
        const assets::BuiltinGlyph& glyph = assets::kBuiltinFont[c - 32];
        for (int row = 0; row < 8; ++row)
            for (int column = 0; column < 7; ++column)
                EXPECT_EQ(pixel(left + column, 21 + row), glyph[row] & (1 << (6 - column)) ? ink : paper)
                    << c << " at column " << column << ", row " << row;
    };
    expectGlyph('A', 10);
    expectGlyph('b', 22);
    for (int x = 0; x < 64; ++x) EXPECT_EQ(pixel(x, 20), 0u) << "row 20 stays clear, column " << x;
    // 'A' covers columns 10 to 16 and 'b' starts at 10 + 2 * 6 = 22, so 17 to 21 belong to the
    // space alone. Paper colour there would mean that a blank glyph had been drawn.
    for (int x = 17; x < 22; ++x) EXPECT_EQ(pixel(x, 24), 0u) << "the space blits nothing, column " << x;
    delete region;
}

TEST_F(SDLRegions, BitmapsAreCutAtTheRegionsRightEdgeAndNotDrawnBeyondIt) {
    openWindow(200, 200);
    VisRenderRegion* region = vis_->createRenderRegion();
    region->setRect(100, 100, 20, 20);
    // The pixels are already in the window's format, as mapRGB gives it, so they can be compared
    // directly with what pixel() reads back.
    const std::vector<uint32_t> red(10 * 10, region->mapRGB(255, 0, 0));
    VisBitmap* bitmap = vis_->createBitmap(10, 10, red.data());

    region->drawBitmap(bitmap, 15, 0);
    // The bitmap would span 115 to 124, but the region ends before 100 + 20 = 120, so only five
    // columns turn red.
    for (int x = 110; x < 125; ++x) EXPECT_EQ(pixel(x, 100), x >= 115 && x < 120 ? red[0] : 0u) << x;
    const VisDirtyRect* dirty = vis_->dirtyRect();
    ASSERT_NE(dirty, nullptr);
    // The dirty rectangle covers only the part drawn, and x1 and y1 lie one past it: 120 for the
    // cut edge, 110 for the ten full rows.
    EXPECT_EQ(dirty->x0, 115);
    EXPECT_EQ(dirty->x1, 120);
    EXPECT_EQ(dirty->y1, 110);

    VisEvent event;
    // Polling clears the dirty rectangle; without it the check for null after the second draw
    // would still see the first one.
    vis_->poll(event);
    region->drawBitmap(bitmap, 21, 0);
    EXPECT_EQ(pixel(121, 100), 0u);
    EXPECT_EQ(vis_->dirtyRect(), nullptr);
    vis_->releaseBitmap(bitmap);
    delete region;
}

TEST_F(SDLRegions, PushButtonWithoutTheStatesImageRestoresTheBackground) {
    openWindow(100, 100);
    const std::vector<uint32_t> green(100 * 100, vis_->mapRGB(0, 255, 0));
    VisBitmap* background = vis_->createBitmap(100, 100, green.data());
    vis_->setBackground(background, 0, 0);
    // The test gives up its bitmap here, yet the green must come back further down, so the window
    // has to keep what it needs of the background.
    vis_->releaseBitmap(background);
    EXPECT_EQ(pixel(55, 55), green[0]);

    auto* button = static_cast<SDLPushButtonRegion*>(vis_->createPushButtonRegion());
    button->setRect(50, 50, 10, 10);
    button->setEnabled(true);
    const std::vector<uint32_t> blue(10 * 10, vis_->mapRGB(0, 0, 255));
    VisBitmap* normal = vis_->createBitmap(10, 10, blue.data());
    button->setNormalBitmap(normal);
    EXPECT_EQ(pixel(50, 50), blue[0]) << "the shown state's image is drawn when set";

    // Only the normal state has an image. Both opposite corners of the 10 x 10 button are checked,
    // so a partial restore would show.
    button->setState(SDLPushButtonRegion::kPressed);
    EXPECT_EQ(pixel(50, 50), green[0]);
    EXPECT_EQ(pixel(59, 59), green[0]);
    vis_->releaseBitmap(normal);
    delete button;
}

}  // namespace
}  // namespace vis_test
