// The window library drawn with SDL2: a software window surface whose dirty
// rectangle is copied to the screen at each poll.
#pragma once

#include "hostio/vis/key_table.h"
#include "hostio/vis/sdl_library.h"
#include "hostio/vis/vis_font.h"
#include "hostio/vis/visualisation.h"

#include <array>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

class SDLRenderRegion;
class SDLPushButtonRegion;

// The changed part of the window: [x0, x1) x [y0, y1).
struct VisDirtyRect {
    int32_t x0, y0, x1, y1;
};

class SDLVisualisation : public Visualisation {
public:
    explicit SDLVisualisation(const std::string& title,
                              const std::vector<std::string>& libraryFiles = SDLLibrary::defaultFileNames());
    ~SDLVisualisation() override;

    void openWindow(int32_t width, int32_t height, int32_t depth) override;
    VisBitmap* createBitmap(int32_t width, int32_t height, const uint32_t* pixels) override;
    VisBitmap* loadBitmap(const char* filename) override;
    VisBitmap* loadKeyedBitmap(const char* filename, uint8_t red, uint8_t green, uint8_t blue) override;
    VisBitmap* createSubBitmap(const VisBitmap* bitmap, int32_t x, int32_t y, int32_t width,
                               int32_t height) override;
    void releaseBitmap(VisBitmap* bitmap) override;
    void setBackground(const VisBitmap* bitmap, int32_t x, int32_t y) override;
    VisRenderRegion* createRenderRegion() override;
    VisPushButtonRegion* createPushButtonRegion() override;
    bool poll(VisEvent& event) override;
    void grabMouse(VisRegion* region) override;
    void releaseMouse() override;
    bool hasQuit() override { return quit_; }
    bool isAvailable() override { return available_; }
    void reinitialise() override;

    const std::string& title() const { return title_; }
    // The function table; a test may swap an entry for a wrapper.
    SDLLibrary& library() { return library_; }
    SDL_Window* window() const { return window_; }
    SDL_Surface* surface() const { return surface_; }
    // Null while nothing waits to be presented.
    const VisDirtyRect* dirtyRect() const { return dirty_ ? &dirtyRect_ : nullptr; }

    // Services of the window to its regions and bitmaps.
    bool available() const { return available_; }
    void freeSurface(SDL_Surface* surface);
    void markDirty(int32_t x, int32_t y, int32_t width, int32_t height);
    void performPendingRedraw();
    void restoreBackground(int32_t x, int32_t y, int32_t width, int32_t height);
    // Blits the top-left width x height part of `bitmap` at window (x, y).
    void blit(const VisBitmap& bitmap, int32_t x, int32_t y, int32_t width, int32_t height);
    // The window's pixel buffer with the surface locked, or null.
    VisPixelBuffer* lockSurface();
    void unlockSurface();
    int drawText(uint32_t foreground, uint32_t background, const char* text, int32_t x, int32_t y);
    int textWidth(const char* text) const;
    uint32_t mapRGB(uint8_t red, uint8_t green, uint8_t blue) const;
    void fillRect(uint32_t pixel, int32_t x, int32_t y, int32_t width, int32_t height);
    void removeRegion(SDLRenderRegion* region);
    void removeRegion(SDLPushButtonRegion* region);

private:
    using FontKey = std::tuple<uint32_t, uint32_t, bool>;

    void probeAvailability();
    bool createWindow(const std::string& title, int32_t width, int32_t height, bool shown);
    void destroyWindow();
    void present();
    bool ownsEvent(const SDL_Event& event);
    bool takeEvent(SDL_Event& event);
    void translate(const SDL_Event& event, VisEvent& out);
    void routeMouse(const SDL_Event& event, VisEvent& out);
    VisRegion* mouseTarget(const SDL_Event& event, int32_t px, int32_t py);
    void forgetRegion(VisRegion* region);
    const VisFont& font(uint32_t foreground, uint32_t background);

    SDLLibrary library_;
    std::string title_;
    std::array<int32_t, kKeyTableSize> keyTable_{};
    bool available_ = false;
    bool quit_ = false;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    SDL_Surface* surface_ = nullptr;
    int32_t width_ = 640, height_ = 20;
    bool dirty_ = true;
    VisDirtyRect dirtyRect_{0, 0, 640, 20};
    bool redrawPending_ = true;
    VisBitmap* background_ = nullptr;
    int32_t backgroundX_ = 0, backgroundY_ = 0;
    std::vector<SDLRenderRegion*> renderRegions_;
    std::vector<SDLPushButtonRegion*> pushButtons_;
    // Mouse routing.
    VisRegion* grab_ = nullptr;
    bool grabIsButton_ = false;
    VisRegion* capture_ = nullptr;
    SDLPushButtonRegion* highlighted_ = nullptr;
    bool targetIsButton_ = false;
    // Fonts by colour pair; exists only while the library is available.
    std::unique_ptr<std::map<FontKey, VisFont>> fonts_;
    VisPixelBuffer buffer_{};
    bool surfaceLocked_ = false;
};
