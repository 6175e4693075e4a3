/*
 * Opens and closes the SDL window, tracks which part of it has changed and copies that part to the
 * screen. Drawing lands on surface_; markDirty grows one rectangle around the changes, and present
 * uploads the surface and shows that rectangle. openWindow leaves a redraw pending, which
 * performPendingRedraw settles by restoring the background and asking the render regions to draw
 * again. Regions refer back to this object and take themselves off its lists when destroyed, so
 * they must go before it does.
 */
#include "hostio/vis/sdl_visualisation.h"

#include "hostio/vis/sdl_push_button_region.h"
#include "hostio/vis/sdl_render_region.h"

#include <algorithm>
#include <cstdlib>
#include <csignal>
#include <cstdio>

namespace {

constexpr int kKeptSignals[] = {SIGINT, SIGTERM};

void ignoreSignal(int) {}

// Whether a video driver has anything to open: one chosen by name, or a
// display server named by the environment. Without one the window library
// is not loaded at all (it pulls in some forty more), and a run on a machine
// without a display prints nothing of the drivers' failed attempts.
bool displayNamed() {
    for (const char* variable : {"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(variable);
        if (value && *value) return true;
    }
    return false;
}

}  // namespace

// Only the first %cpu% is replaced: "VM on %cpu%" with cpuName "x1" becomes "VM on x1". The caller
// owns the result.
Visualisation* createSDLVisualisation(const char* cpuName, const char* title) {
    std::string text = title;
    const std::string keyword = "%cpu%";
    const size_t at = text.find(keyword);
    if (at != std::string::npos) text.replace(at, keyword.size(), cpuName);
    return new SDLVisualisation(text);
}

SDLVisualisation::SDLVisualisation(const std::string& title, const std::vector<std::string>& libraryFiles)
    : library_(displayNamed() ? libraryFiles : std::vector<std::string>{}),
      title_(title),
      keyTable_(buildKeyTable()) {
    if (!displayNamed()) return;
    // A handler in place keeps SDL from installing its own; a default one is
    // put back afterwards. An action other than the default is never taken
    // away, not even for a moment: a stop signal landing then would be lost.
    bool wasDefault[std::size(kKeptSignals)];
    for (size_t i = 0; i < std::size(kKeptSignals); ++i) {
        struct sigaction current {};
        sigaction(kKeptSignals[i], nullptr, &current);
        // With SA_SIGINFO set the handler is stored in sa_sigaction, so sa_handler may not be read
        // as the action.
        wasDefault[i] = !(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_DFL;
        if (wasDefault[i]) std::signal(kKeptSignals[i], ignoreSignal);
    }
    library_.forEachFunction([](const char* name, void* address) {
        if (!address) std::fprintf(stderr, "##########----- Error loading sdl function %s()\n", name);
    });
    // SDL_Init runs in here, so the call has to stay between the two signal loops.
    probeAvailability();
    for (size_t i = 0; i < std::size(kKeptSignals); ++i)
        if (wasDefault[i]) std::signal(kKeptSignals[i], SIG_DFL);
    if (available_) fonts_ = std::make_unique<std::map<FontKey, VisFont>>();
}

// Surfaces are freed while SDL still runs, then the window goes, then SDL itself. library_ is a
// member and outlives this body, so its function pointers can still be called here.
SDLVisualisation::~SDLVisualisation() {
    if (grab_ && available_) {
        library_.SDL_SetRelativeMouseMode(SDL_FALSE);
        library_.SDL_ShowCursor(1);
    }
    releaseBitmap(background_);
    if (fonts_) {
        for (auto& entry : *fonts_) freeSurface(entry.second.sheet);
        fonts_.reset();
    }
    if (available_) {
        destroyWindow();
        library_.SDL_Quit();
    }
}

// A named display may still refuse a window, so a hidden 1 x 1 one is built in full and torn down.
// After a successful SDL_Init, SDL stays initialised for openWindow.
void SDLVisualisation::probeAvailability() {
    if (!library_.SDL_Init || library_.SDL_Init(SDL_INIT_VIDEO) != 0) return;
    available_ = createWindow(title_, 1, 1, false);
    destroyWindow();
}

// On failure the parts already made stay in their members; destroyWindow frees them and copes with
// a partial set.
bool SDLVisualisation::createWindow(const std::string& title, int32_t width, int32_t height, bool shown) {
    const Uint32 flags = shown ? SDL_WINDOW_SHOWN | SDL_WINDOW_INPUT_FOCUS : SDL_WINDOW_HIDDEN;
    window_ = library_.SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                        width, height, flags);
    if (!window_) {
        std::fprintf(stderr, "Window could not be created! SDL Error: %s\n", library_.SDL_GetError());
        return false;
    }
    renderer_ = library_.SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) {
        std::fprintf(stderr, "Renderer could not be created! SDL Error: %s\n", library_.SDL_GetError());
        return false;
    }
    // SDL_UpdateTexture in present takes raw pixels without converting them, which is why the
    // texture is made with the window's pixel format and size.
    texture_ = library_.SDL_CreateTexture(renderer_, library_.SDL_GetWindowPixelFormat(window_),
                                          SDL_TEXTUREACCESS_STREAMING, width, height);
    if (!texture_) {
        std::fprintf(stderr, "Texture could not be created! SDL Error: %s\n", library_.SDL_GetError());
        return false;
    }
    surface_ = library_.SDL_GetWindowSurface(window_);
    if (!surface_) {
        std::fprintf(stderr, "Window surface could not be returned! SDL Error: %s\n",
                     library_.SDL_GetError());
        return false;
    }
    library_.SDL_FillRect(surface_, nullptr, 0);
    return true;
}

// Frees each object before the one it was made from, and clears the pointers, so a second call
// does nothing.
void SDLVisualisation::destroyWindow() {
    if (texture_) library_.SDL_DestroyTexture(texture_);
    if (renderer_) library_.SDL_DestroyRenderer(renderer_);
    if (window_) library_.SDL_DestroyWindow(window_);
    texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
    surface_ = nullptr;  // owned by the window
    surfaceLocked_ = false;
}

void SDLVisualisation::openWindow(int32_t width, int32_t height, int32_t /*depth*/) {
    redrawPending_ = true;
    width_ = width;
    height_ = height;
    if (!available_) return;
    destroyWindow();
    if (createWindow(title_, width, height, true)) performPendingRedraw();
}

void SDLVisualisation::reinitialise() {
    if (!available_) return;
    destroyWindow();
    library_.SDL_Quit();
    if (library_.SDL_Init(SDL_INIT_VIDEO) == 0) return;
    available_ = createWindow("", 1, 1, false);
    destroyWindow();
}

void SDLVisualisation::freeSurface(SDL_Surface* surface) {
    if (surface && available_ && library_.SDL_FreeSurface) library_.SDL_FreeSurface(surface);
}

// Keeps one bounding rectangle rather than a list: columns 0 to 10 and 100 to 120 become 0 to 120,
// with the untouched pixels between. The corners are clamped to the window, so x 630 with width 30
// in a window 640 wide ends at 640.
void SDLVisualisation::markDirty(int32_t x, int32_t y, int32_t width, int32_t height) {
    if (width == 0 || height == 0 || !available_) return;
    const VisDirtyRect clipped{std::clamp(x, 0, width_), std::clamp(y, 0, height_),
                               std::clamp(x + width, 0, width_), std::clamp(y + height, 0, height_)};
    if (dirty_) {
        dirtyRect_ = {std::min(dirtyRect_.x0, clipped.x0), std::min(dirtyRect_.y0, clipped.y0),
                      std::max(dirtyRect_.x1, clipped.x1), std::max(dirtyRect_.y1, clipped.y1)};
    } else {
        dirtyRect_ = clipped;
    }
    dirty_ = true;
}

void SDLVisualisation::performPendingRedraw() {
    if (!redrawPending_ || !available_) return;
    // Drops the old rectangle first; restoreBackground then marks the new area, which clearing the
    // flag later would lose.
    dirty_ = false;
    buffer_.width = width_;
    buffer_.height = height_;
    if (background_)
        restoreBackground(backgroundX_, backgroundY_, background_->width(), background_->height());
    // This only raises a flag: the client learns of it through the buffer of its next lock.
    for (SDLRenderRegion* region : renderRegions_) region->requestRedraw();
    redrawPending_ = false;
}

void SDLVisualisation::present() {
    performPendingRedraw();
    if (!available_ || !dirty_ || !surface_) return;
    // The whole surface is uploaded but only the dirty part is copied; equal source and target
    // rectangles avoid scaling.
    library_.SDL_UpdateTexture(texture_, nullptr, surface_->pixels, surface_->pitch);
    const SDL_Rect r{dirtyRect_.x0, dirtyRect_.y0, dirtyRect_.x1 - dirtyRect_.x0,
                     dirtyRect_.y1 - dirtyRect_.y0};
    library_.SDL_RenderCopy(renderer_, texture_, &r, &r);
    library_.SDL_RenderPresent(renderer_);
    dirty_ = false;
}

VisRenderRegion* SDLVisualisation::createRenderRegion() {
    // The list does not own the region; the region's destructor removes the entry.
    renderRegions_.push_back(new SDLRenderRegion(*this));
    return renderRegions_.back();
}

VisPushButtonRegion* SDLVisualisation::createPushButtonRegion() {
    pushButtons_.push_back(new SDLPushButtonRegion(*this));
    return pushButtons_.back();
}

void SDLVisualisation::removeRegion(SDLRenderRegion* region) {
    forgetRegion(region);
    renderRegions_.erase(std::remove(renderRegions_.begin(), renderRegions_.end(), region),
                         renderRegions_.end());
}

void SDLVisualisation::removeRegion(SDLPushButtonRegion* region) {
    // Runs from the region's destructor, so the pointer is only compared here, not followed.
    forgetRegion(region);
    if (highlighted_ == region) highlighted_ = nullptr;
    pushButtons_.erase(std::remove(pushButtons_.begin(), pushButtons_.end(), region), pushButtons_.end());
}

// A region going away leaves every role of the mouse routing first.
void SDLVisualisation::forgetRegion(VisRegion* region) {
    if (grab_ == region) releaseMouse();
    if (capture_ == region) capture_ = nullptr;
}
