// The window library's interface: a window with a background, render regions
// a client draws into, push buttons acting as keys, and translated input.
#pragma once

#include <cstdint>

class VisBitmap;
class VisRenderRegion;

// Key codes reported for keys and push buttons; 0 for a key without one.
enum VisKeyCode : int32_t {
    VIS_KEY_NONE = 0,
#define VIS_KEY(name) VIS_KEY_##name,
#include "hostio/vis/vis_keys.def"
#undef VIS_KEY
};

enum VisEventType : int32_t {
    VIS_EVENT_NONE = 0,
    VIS_EVENT_KEY_DOWN = 1,
    VIS_EVENT_KEY_UP = 2,
    VIS_EVENT_MOUSE_DOWN = 3,
    VIS_EVENT_MOUSE_UP = 4,
    VIS_EVENT_MOUSE_MOTION = 5,
    VIS_EVENT_QUIT = 6,
};

struct VisEvent {
    int32_t type;
    int32_t keyCode;
    int32_t dx, dy;  // relative motion routed to a render region
    int32_t x, y;    // relative to the target render region, clamped to it
    int32_t button;
    VisRenderRegion* region;
};

// Direct access to a locked region's pixels in the window surface.
struct VisPixelBuffer {
    uint8_t* pixels;  // the region's top-left pixel
    int32_t pitch;
    uint32_t width, height;
    int32_t redBits, greenBits, blueBits;
    int32_t redShift, greenShift, blueShift;
    int32_t bytesPerPixel;
    uint8_t redraw;  // the whole region must be repainted
};

class VisRegion {
public:
    virtual ~VisRegion() = default;
    virtual void setEnabled(bool enabled) = 0;
    virtual void setRect(int32_t x, int32_t y, int32_t width, int32_t height) = 0;
};

class VisRenderRegion : public VisRegion {
public:
    virtual VisPixelBuffer* lock() = 0;
    virtual void unlock() = 0;
    virtual void invalidate(int32_t x, int32_t y, int32_t width, int32_t height) = 0;
    virtual int drawText(uint32_t foreground, uint32_t background, const char* text, int32_t x,
                         int32_t y) = 0;
    virtual int textWidth(const char* text) = 0;
    virtual void drawBitmap(const VisBitmap* bitmap, int32_t x, int32_t y) = 0;
    virtual uint32_t mapRGB(uint8_t red, uint8_t green, uint8_t blue) = 0;
    virtual void fillRect(uint32_t pixel, int32_t x, int32_t y, int32_t width, int32_t height) = 0;
};

class VisPushButtonRegion : public VisRegion {
public:
    virtual void setNormalBitmap(const VisBitmap* bitmap) = 0;
    virtual void setPressedBitmap(const VisBitmap* bitmap) = 0;
    virtual void setHighlightBitmap(const VisBitmap* bitmap) = 0;
    virtual void setKeyCode(int32_t code) = 0;
};

class Visualisation {
public:
    virtual ~Visualisation() = default;
    virtual void openWindow(int32_t width, int32_t height, int32_t depth) = 0;
    virtual VisBitmap* createBitmap(int32_t width, int32_t height, const uint32_t* pixels) = 0;
    virtual VisBitmap* loadBitmap(const char* filename) = 0;
    virtual VisBitmap* loadKeyedBitmap(const char* filename, uint8_t red, uint8_t green, uint8_t blue) = 0;
    virtual VisBitmap* createSubBitmap(const VisBitmap* bitmap, int32_t x, int32_t y, int32_t width,
                                       int32_t height) = 0;
    virtual void releaseBitmap(VisBitmap* bitmap) = 0;
    virtual void setBackground(const VisBitmap* bitmap, int32_t x, int32_t y) = 0;
    virtual VisRenderRegion* createRenderRegion() = 0;
    virtual VisPushButtonRegion* createPushButtonRegion() = 0;
    virtual bool poll(VisEvent& event) = 0;
    virtual void grabMouse(VisRegion* region) = 0;
    virtual void releaseMouse() = 0;
    virtual bool hasQuit() = 0;
    virtual bool isAvailable() = 0;
    virtual void reinitialise() = 0;
};

// A window titled `title` with its first "%cpu%" replaced by `cpuName`.
Visualisation* createSDLVisualisation(const char* cpuName, const char* title);
