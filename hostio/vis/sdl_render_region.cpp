/*
 * Gives a client a drawing area whose coordinates start at the region's own corner, by adding the
 * region's position to what it passes to the window. Pixels can be written directly between lock
 * and unlock, or through the text, bitmap and fill calls. Direct writes, text and fills mark
 * nothing as changed, so the client follows them with invalidate; drawBitmap marks its own area.
 */
#include "hostio/vis/sdl_render_region.h"

#include "hostio/vis/sdl_visualisation.h"
#include "hostio/vis/vis_bitmap.h"

#include <algorithm>

SDLRenderRegion::~SDLRenderRegion() {
    shape_.window.removeRegion(this);
}

VisPixelBuffer* SDLRenderRegion::lock() {
    const VisPixelBuffer* window = shape_.window.lockSurface();
    if (!window) return nullptr;
    // A copy, so that moving the pixel pointer and cutting the size below leave the window's
    // shared buffer as it was.
    buffer_ = *window;
    const int32_t x = shape_.x, y = shape_.y;
    // A negative x or y, taken as unsigned, lies beyond the window too.
    const bool outside = x + shape_.width < 0 || y + shape_.height < 0 ||
                         static_cast<uint32_t>(x) > window->width ||
                         static_cast<uint32_t>(y) > window->height;
    if (outside) {
        redraw_ = false;
        locked_ = false;
        buffer_.width = buffer_.height = 0;
        buffer_.redraw = 0;
        shape_.window.unlockSurface();
        return nullptr;
    }
    buffer_.pixels += x * buffer_.bytesPerPixel + y * buffer_.pitch;
    // Cut at the window's right edge: at x 600 in a window 640 wide, a region 100 wide gets 40.
    buffer_.width = std::min<uint32_t>(shape_.width, window->width - x);
    buffer_.height = std::min<uint32_t>(shape_.height, window->height - y);
    // The request is handed over once; later locks report no redraw until requestRedraw is called
    // again.
    buffer_.redraw = redraw_;
    redraw_ = false;
    locked_ = true;
    return &buffer_;
}

void SDLRenderRegion::unlock() {
    if (!locked_) return;
    shape_.window.unlockSurface();
    locked_ = false;
}

void SDLRenderRegion::invalidate(int32_t x, int32_t y, int32_t width, int32_t height) {
    // In a region 100 wide, x -10 with width 30 gives columns 0 to 20, so 20 columns are marked.
    const int32_t x0 = std::max(x, 0), y0 = std::max(y, 0);
    const int32_t x1 = std::min(x + width, shape_.width), y1 = std::min(y + height, shape_.height);
    if (x1 <= x0 || y1 <= y0) return;
    shape_.window.markDirty(shape_.x + x0, shape_.y + y0, x1 - x0, y1 - y0);
}

int SDLRenderRegion::drawText(uint32_t foreground, uint32_t background, const char* text, int32_t x,
                              int32_t y) {
    return shape_.window.drawText(foreground, background, text, shape_.x + x, shape_.y + y);
}

int SDLRenderRegion::textWidth(const char* text) {
    return shape_.window.textWidth(text);
}

void SDLRenderRegion::drawBitmap(const VisBitmap* bitmap, int32_t x, int32_t y) {
    if (!bitmap || x > shape_.width || y > shape_.height) return;
    const int32_t width = std::min(bitmap->width(), shape_.width - x);
    const int32_t height = std::min(bitmap->height(), shape_.height - y);
    shape_.window.blit(*bitmap, shape_.x + x, shape_.y + y, width, height);
    shape_.window.markDirty(shape_.x + x, shape_.y + y, width, height);
}

uint32_t SDLRenderRegion::mapRGB(uint8_t red, uint8_t green, uint8_t blue) {
    return shape_.window.mapRGB(red, green, blue);
}

void SDLRenderRegion::fillRect(uint32_t pixel, int32_t x, int32_t y, int32_t width, int32_t height) {
    shape_.window.fillRect(pixel, shape_.x + x, shape_.y + y, width, height);
}
