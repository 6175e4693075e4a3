// A rectangle of the window into which a client draws.
#pragma once

#include "hostio/vis/sdl_region_shape.h"
#include "hostio/vis/visualisation.h"

// Passes a client's drawing to the window, shifted by the position kept in shape_. The window's
// createRenderRegion puts it on the list of regions and the destructor takes it off again, so it
// must be destroyed before the window object.
class SDLRenderRegion : public VisRenderRegion {
public:
    explicit SDLRenderRegion(SDLVisualisation& window) : shape_(window) {}
    ~SDLRenderRegion() override;

    void setEnabled(bool enabled) override { shape_.setEnabled(enabled); }
    void setRect(int32_t x, int32_t y, int32_t width, int32_t height) override {
        shape_.setRect(x, y, width, height);
    }
    VisPixelBuffer* lock() override;
    void unlock() override;
    void invalidate(int32_t x, int32_t y, int32_t width, int32_t height) override;
    int drawText(uint32_t foreground, uint32_t background, const char* text, int32_t x, int32_t y) override;
    int textWidth(const char* text) override;
    void drawBitmap(const VisBitmap* bitmap, int32_t x, int32_t y) override;
    uint32_t mapRGB(uint8_t red, uint8_t green, uint8_t blue) override;
    void fillRect(uint32_t pixel, int32_t x, int32_t y, int32_t width, int32_t height) override;

    const SDLRegionShape& shape() const { return shape_; }
    // The window's contents were overwritten: the next lock reports it.
    void requestRedraw() { redraw_ = true; }

private:
    SDLRegionShape shape_;
    bool redraw_ = false;
    // True only between a successful lock and its unlock, which makes a stray unlock do nothing.
    bool locked_ = false;
    // lock returns the address of this buffer, so the next lock overwrites it.
    VisPixelBuffer buffer_{};
};
