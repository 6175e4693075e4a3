// The colours the front panel draws with.
#pragma once

#include <cstdint>

#include "hostio/vis/visualisation.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS::panel_colour {

// Holds the panel's palette as plain 8-bit channels, which pixel() has the region being drawn on
// map to a pixel value, so no colour here is tied to one pixel format.
struct Rgb {
    uint8_t r, g, b;
};

inline constexpr Rgb kBlack{0, 0, 0};
inline constexpr Rgb kText{192, 192, 192};
inline constexpr Rgb kSwitchStrip{0, 0, 255};
inline constexpr Rgb kSwitchLight{200, 200, 200};

inline uint32_t pixel(VisRenderRegion& region, Rgb colour) {
    return region.mapRGB(colour.r, colour.g, colour.b);
}

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS::panel_colour
