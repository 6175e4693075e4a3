// What both region kinds share: the window, the rectangle and the enabled flag.
#pragma once

#include <cstdint>

class SDLVisualisation;

struct SDLRegionShape {
    explicit SDLRegionShape(SDLVisualisation& owner) : window(owner) {}

    void setEnabled(bool flag);
    void setRect(int32_t left, int32_t top, int32_t w, int32_t h);
    bool contains(int32_t px, int32_t py) const {
        return px >= x && px < x + width && py >= y && py < y + height;
    }

    SDLVisualisation& window;
    int32_t x = 0, y = 0, width = 0, height = 0;
    bool enabled = false;
};
