// Shared, reference-counted SDL surfaces and the bitmap handles on them.
#pragma once

#include <SDL2/SDL.h>

#include <cstdint>

class SDLVisualisation;

// One surface (possibly null) shared by every handle on it; freed with the
// last reference.
class VisImage {
public:
    VisImage(SDLVisualisation& window, SDL_Surface* surface) : window_(window), surface_(surface) {}
    VisImage(const VisImage&) = delete;
    VisImage& operator=(const VisImage&) = delete;

    SDL_Surface* surface() const { return surface_; }
    void addReference() { ++references_; }
    void release();

private:
    ~VisImage() = default;

    SDLVisualisation& window_;
    int references_ = 1;
    SDL_Surface* surface_;
};

// A rectangle of an image; owned by whoever created it.
class VisBitmap {
public:
    // A new handle on `surface`: its whole size, or 0 x 0 without surface.
    VisBitmap(SDLVisualisation& window, SDL_Surface* surface);
    // Another reference to the same rectangle.
    VisBitmap(const VisBitmap& other);
    // The rectangle at (x, y) of `parent` (no bounds check), sharing its image.
    VisBitmap(const VisBitmap& parent, int32_t x, int32_t y, int32_t width, int32_t height);
    ~VisBitmap();
    VisBitmap& operator=(const VisBitmap&) = delete;

    SDL_Surface* surface() const { return image_->surface(); }
    SDL_Rect rect() const { return {x_, y_, width_, height_}; }
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }

private:
    VisImage* image_;
    int32_t x_ = 0, y_ = 0;
    int32_t width_ = 0, height_ = 0;
};
