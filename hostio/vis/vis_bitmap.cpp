/*
 * Handles share one counted surface: copies and sub-rectangles add a reference, and the last
 * release frees the surface through the window, which must still exist then.
 */
#include "hostio/vis/vis_bitmap.h"

#include "hostio/vis/sdl_visualisation.h"

void VisImage::release() {
    if (--references_ > 0) return;
    window_.freeSurface(surface_);
    delete this;
}

VisBitmap::VisBitmap(SDLVisualisation& window, SDL_Surface* surface)
    : image_(new VisImage(window, surface)),
      width_(surface ? surface->w : 0),
      height_(surface ? surface->h : 0) {}

VisBitmap::VisBitmap(const VisBitmap& other)
    : image_(other.image_), x_(other.x_), y_(other.y_), width_(other.width_), height_(other.height_) {
    image_->addReference();
}

// Offsets add up: x 5 within a parent at x 10 becomes surface column 15.
VisBitmap::VisBitmap(const VisBitmap& parent, int32_t x, int32_t y, int32_t width, int32_t height)
    : image_(parent.image_), x_(parent.x_ + x), y_(parent.y_ + y), width_(width), height_(height) {
    image_->addReference();
}

VisBitmap::~VisBitmap() {
    image_->release();
}
