/*
 * Records a region's rectangle and enabled flag; setting the flag, or moving an enabled region,
 * also runs a pending window redraw.
 */
#include "hostio/vis/sdl_region_shape.h"

#include "hostio/vis/sdl_visualisation.h"

void SDLRegionShape::setEnabled(bool flag) {
    enabled = flag;
    window.performPendingRedraw();
}

void SDLRegionShape::setRect(int32_t left, int32_t top, int32_t w, int32_t h) {
    x = left;
    y = top;
    width = w;
    height = h;
    if (enabled) window.performPendingRedraw();
}
