// The front panel's widgets: boxes on a render region that draw themselves
// and invalidate their box (fillRect neither clips nor invalidates). A
// label owns its text; the others own nothing (the panel keeps the bitmaps).
#pragma once

#include <cstdint>
#include <memory>

#include "hostio/panel/tqb2_visualisation.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

class Component__TQB2_Visualisation::Cui {
public:
    Cui(VisRenderRegion* region, int32_t x, int32_t y, int32_t w, int32_t h)
        : x(x), y(y), w(w), h(h), region(region) {}
    virtual ~Cui() = default;

    // Whether (px, py) lies in the box.
    bool contains(int32_t px, int32_t py) const { return x <= px && px < x + w && y <= py && py < y + h; }

    int32_t x, y, w, h;
    VisRenderRegion* region;
};

class Component__TQB2_Visualisation::Clabel : public Cui {
public:
    // 6 pixels wide per character, 12 high; drawn at once.
    Clabel(VisRenderRegion* region, const char* text, int32_t x, int32_t y);
    // An empty label of the given box with room for capacity - 1 characters;
    // not drawn.
    Clabel(VisRenderRegion* region, int32_t x, int32_t y, int32_t w, int32_t h, size_t capacity);

    // Copies at most capacity - 1 characters of `text`.
    void setText(const char* text);
    const char* text() const { return text_.get(); }
    void redraw();

private:
    std::unique_ptr<char[]> text_;
    size_t capacity_;
};

class Component__TQB2_Visualisation::Cled : public Cui {
public:
    Cled(VisRenderRegion* region, int32_t x, int32_t y, const VisBitmap* on, const VisBitmap* off)
        : Cui(region, x, y, 20, 20), on_bitmap(on), off_bitmap(off) {}
    void redraw();

    uint32_t count = 1;
    uint32_t bits = 0;
    const VisBitmap* on_bitmap;
    const VisBitmap* off_bitmap;
};

class Component__TQB2_Visualisation::Cbutton : public Cui {
public:
    Cbutton(VisRenderRegion* region, int32_t x, int32_t y, const VisBitmap* normal, const VisBitmap* pushed)
        : Cui(region, x, y, 15, 15), normal_bitmap(normal), pushed_bitmap(pushed) {}
    void redraw();

    bool pressed = false;
    const VisBitmap* normal_bitmap;
    const VisBitmap* pushed_bitmap;
};

class Component__TQB2_Visualisation::Cdipswitch : public Cui {
public:
    // Switch i is the 8 x 8 square at x + 9i, up (on) in the upper half of
    // the strip, down (off) in the lower half.
    static constexpr int32_t kPitch = 9;
    static constexpr int32_t kSize = 8;

    Cdipswitch(VisRenderRegion* region, int32_t x, int32_t y) : Cui(region, x, y, 71, 16) {}
    void redraw();

    uint32_t count = 8;
    uint32_t bits = 0;
};

// The counter box; drawn by the panel's vis_show_counters.
class Component__TQB2_Visualisation::Cicount : public Cui {
public:
    using Cui::Cui;
};

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
