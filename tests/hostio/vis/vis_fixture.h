// A window on SDL's dummy video driver, with the focus it never gets there
// granted through a wrapped flags query, and events pushed into SDL's queue.
#pragma once

#include "hostio/vis/sdl_visualisation.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace vis_test {

class VisWindowTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Opens a width x height window and takes every event its creation queued.
    void openWindow(int32_t width, int32_t height);
    // The window flags gain SDL_WINDOW_INPUT_FOCUS and SDL_WINDOW_MOUSE_FOCUS.
    void grantFocus(bool granted);
    void push(SDL_Event event);
    void pushKey(Uint32 type, int scanCode);
    void pushWindowEvent(Uint8 windowEvent, Uint32 windowId);
    void pushMouse(Uint32 type, int32_t x, int32_t y, int32_t xrel = 0, int32_t yrel = 0);
    // Polls as a client does, until nothing is left, expecting one event.
    VisEvent take();
    Uint32 windowId();
    uint32_t pixel(int32_t x, int32_t y) const;
    // A 1 x 1 bitmap of one colour; released at tear-down.
    VisBitmap* solid(uint8_t red, uint8_t green, uint8_t blue);

    std::unique_ptr<SDLVisualisation> vis_;
};

// A 24-bit BMP of width x height in one colour.
void writeBmp(const std::string& path, int width, int height, uint8_t red, uint8_t green, uint8_t blue);

}  // namespace vis_test
