/*
 * Draws the panel's labels, LEDs, buttons and DIP switches on a render region. Each redraw()
 * paints the widget's current state and then invalidates its box, so a changed text, bit or
 * pressed flag stays invisible until redraw() is called.
 */
#include "hostio/panel/panel_widgets.h"

#include <cstring>

#include "hostio/panel/panel_colours.h"
#include "hostio/vis/visualisation.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

namespace {

constexpr int32_t kCharWidth = 6;
constexpr int32_t kCharHeight = 12;
constexpr int32_t kLedSpacing = 11;

}  // namespace

using Panel = Component__TQB2_Visualisation;

Panel::Clabel::Clabel(VisRenderRegion* region, const char* text, int32_t x, int32_t y)
    : Cui(region, x, y, kCharWidth * static_cast<int32_t>(std::strlen(text)), kCharHeight),
      text_(new char[std::strlen(text) + 1]),
      capacity_(std::strlen(text) + 1) {
    // capacity_ includes the terminator, so this copy brings it along.
    std::memcpy(text_.get(), text, capacity_);
    redraw();
}

// The buffer starts zeroed, so text() is an empty string before the first setText(). The capacity
// must be at least 1, since setText() subtracts one for the terminator.
Panel::Clabel::Clabel(VisRenderRegion* region, int32_t x, int32_t y, int32_t w, int32_t h, size_t capacity)
    : Cui(region, x, y, w, h), text_(new char[capacity]()), capacity_(capacity) {}

void Panel::Clabel::setText(const char* text) {
    const size_t length = strnlen(text, capacity_ - 1);
    std::memcpy(text_.get(), text, length);
    text_[length] = '\0';
}

void Panel::Clabel::redraw() {
    // Clearing the whole box first removes the remains of a longer earlier text.
    region->fillRect(panel_colour::pixel(*region, panel_colour::kBlack), x, y, w, h);
    region->drawText(panel_colour::pixel(*region, panel_colour::kText),
                     panel_colour::pixel(*region, panel_colour::kBlack), text_.get(), x, y);
    region->invalidate(x, y, w, h);
}

void Panel::Cled::redraw() {
    for (uint32_t j = 0; j < count; ++j) {
        region->drawBitmap((bits >> j) & 1 ? on_bitmap : off_bitmap,
                           x + kLedSpacing * static_cast<int32_t>(j), y);
    }
    region->invalidate(x, y, w, h);
}

void Panel::Cbutton::redraw() {
    region->drawBitmap(pressed ? pushed_bitmap : normal_bitmap, x, y);
    region->invalidate(x, y, w, h);
}

void Panel::Cdipswitch::redraw() {
    // Repainting the strip erases each light's former position before the new one is drawn.
    region->fillRect(panel_colour::pixel(*region, panel_colour::kSwitchStrip), x, y, w, h);
    const uint32_t light = panel_colour::pixel(*region, panel_colour::kSwitchLight);
    for (uint32_t i = 0; i < count; ++i) {
        const int32_t left = x + kPitch * static_cast<int32_t>(i);
        // With bit 2 set, the light sits at x + 18 in the top 8 rows; with it clear, 8 pixels
        // lower.
        region->fillRect(light, left, (bits >> i) & 1 ? y : y + kSize, kSize, kSize);
    }
    region->invalidate(x, y, w, h);
}

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
