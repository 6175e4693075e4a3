/*
 * Paints a button on the window surface from its own copies of up to three images. A new state, or
 * a new image for the current state while enabled, leads to draw, which restores the background
 * where that state has no image.
 */
#include "hostio/vis/sdl_push_button_region.h"

#include "hostio/vis/sdl_visualisation.h"
#include "hostio/vis/vis_bitmap.h"

SDLPushButtonRegion::~SDLPushButtonRegion() {
    for (VisBitmap* image : images_) delete image;
    shape_.window.removeRegion(this);
}

void SDLPushButtonRegion::setState(State state) {
    if (state == state_) return;
    state_ = state;
    draw();
}

void SDLPushButtonRegion::setImage(State state, const VisBitmap* bitmap) {
    delete images_[state];
    images_[state] = bitmap ? new VisBitmap(*bitmap) : nullptr;
    if (shape_.enabled && state == state_) draw();
}

void SDLPushButtonRegion::draw() {
    if (const VisBitmap* image = images_[state_]) {
        shape_.window.blit(*image, shape_.x, shape_.y, image->width(), image->height());
        shape_.window.markDirty(shape_.x, shape_.y, image->width(), image->height());
    } else {
        shape_.window.restoreBackground(shape_.x, shape_.y, shape_.width, shape_.height);
    }
}
