// Bitmaps, the background, text and pixel access on the window surface.
#include "hostio/vis/sdl_visualisation.h"

#include "hostio/vis/vis_bitmap.h"

#include <cstring>

// Needs an open window, as the 32-bit surface takes its colour masks from the window's. The values
// in pixels are written unconverted, row by row: with width 4, the pixel at x 1, y 2 is pixels[9].
// If SDL cannot make the surface, the result is a bitmap without one, not null.
VisBitmap* SDLVisualisation::createBitmap(int32_t width, int32_t height, const uint32_t* pixels) {
    if (!surface_) return nullptr;
    const SDL_PixelFormat& format = *surface_->format;
    SDL_Surface* surface = library_.SDL_CreateRGBSurface(0, width, height, 32, format.Rmask, format.Gmask,
                                                         format.Bmask, format.Amask);
    for (int32_t y = 0; surface && y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            SDL_Rect pixel{x, y, 1, 1};
            library_.SDL_FillRect(surface, &pixel, pixels[y * width + x]);
        }
    }
    return new VisBitmap(*this, surface);
}

// A relative name is tried in the directory of the program's own code first, then as given.
// Without SDL the caller gets a bitmap with no surface; null means the file could not be loaded.
VisBitmap* SDLVisualisation::loadBitmap(const char* filename) {
    if (!available_) return new VisBitmap(*this, nullptr);
    auto load = [this](const std::string& path) {
        // The final 1 makes SDL close the file stream, also when loading fails.
        return library_.SDL_LoadBMP_RW(library_.SDL_RWFromFile(path.c_str(), "rb"), 1);
    };
    SDL_Surface* loaded = nullptr;
    if (filename[0] != '/') loaded = load(library_.moduleDirectory() + "/" + filename);
    if (!loaded) loaded = load(filename);
    if (!loaded) return nullptr;
    SDL_Surface* copy = library_.SDL_ConvertSurface(loaded, loaded->format, 0);
    // If the copy fails the loaded surface itself serves, and must then not be freed here.
    if (!copy) return new VisBitmap(*this, loaded);
    freeSurface(loaded);
    return new VisBitmap(*this, copy);
}

VisBitmap* SDLVisualisation::loadKeyedBitmap(const char* filename, uint8_t red, uint8_t green, uint8_t blue) {
    VisBitmap* bitmap = loadBitmap(filename);
    // A bitmap without a surface is released here and turned into null, as there is nothing to
    // take a colour key.
    if (!bitmap || !bitmap->surface()) {
        releaseBitmap(bitmap);
        return nullptr;
    }
    if (available_) {
        SDL_Surface* surface = bitmap->surface();
        library_.SDL_SetColorKey(surface, 1, library_.SDL_MapRGB(surface->format, red, green, blue));
    }
    return bitmap;
}

VisBitmap* SDLVisualisation::createSubBitmap(const VisBitmap* bitmap, int32_t x, int32_t y, int32_t width,
                                             int32_t height) {
    return bitmap ? new VisBitmap(*bitmap, x, y, width, height) : nullptr;
}

void SDLVisualisation::releaseBitmap(VisBitmap* bitmap) {
    delete bitmap;
}

void SDLVisualisation::setBackground(const VisBitmap* bitmap, int32_t x, int32_t y) {
    releaseBitmap(background_);
    background_ = bitmap ? new VisBitmap(*bitmap) : nullptr;
    backgroundX_ = x;
    backgroundY_ = y;
    // A pending redraw restores the background itself and also notifies the regions; otherwise the
    // whole window is restored here.
    if (!redrawPending_)
        restoreBackground(0, 0, width_, height_);
    else
        performPendingRedraw();
}

void SDLVisualisation::restoreBackground(int32_t x, int32_t y, int32_t width, int32_t height) {
    if (background_) {
        // Window coordinates turn into bitmap ones: with the background at (10, 5), window point
        // (30, 25) is bitmap point (20, 20).
        const VisBitmap part(*background_, x - backgroundX_, y - backgroundY_, width, height);
        blit(part, x, y, width, height);
    }
    markDirty(x, y, width, height);
}

void SDLVisualisation::blit(const VisBitmap& bitmap, int32_t x, int32_t y, int32_t width, int32_t height) {
    if (!available_ || !bitmap.surface() || !surface_) return;
    SDL_Rect source = bitmap.rect();
    source.w = width;
    source.h = height;
    SDL_Rect destination{x, y, width, height};
    library_.SDL_UpperBlit(bitmap.surface(), &source, surface_, &destination);
}

VisPixelBuffer* SDLVisualisation::lockSurface() {
    if (!available_) return nullptr;
    // Has to come before the lock: it may blit the background, and SDL does not blit to a locked
    // surface. It also sets the buffer's width and height.
    performPendingRedraw();
    if (!surface_) return nullptr;
    // One surface lock per window, however many regions are locked.
    if (!surfaceLocked_ && library_.SDL_LockSurface(surface_) != 0) return nullptr;
    const SDL_PixelFormat& format = *surface_->format;
    if (!format.palette) {
        // SDL stores the bits lost from eight: a 5-bit red has Rloss 3, giving 8 - 3 = 5.
        buffer_.redBits = 8 - format.Rloss;
        buffer_.greenBits = 8 - format.Gloss;
        buffer_.blueBits = 8 - format.Bloss;
        buffer_.redShift = format.Rshift;
        buffer_.greenShift = format.Gshift;
        buffer_.blueShift = format.Bshift;
        buffer_.bytesPerPixel = format.BytesPerPixel;
    } else if (format.BitsPerPixel < 8) {
        library_.SDL_UnlockSurface(surface_);
        surfaceLocked_ = false;
        return nullptr;
    }
    surfaceLocked_ = true;
    buffer_.pixels = static_cast<uint8_t*>(surface_->pixels);
    buffer_.pitch = surface_->pitch;
    return &buffer_;
}

void SDLVisualisation::unlockSurface() {
    if (surfaceLocked_ && available_) library_.SDL_UnlockSurface(surface_);
    surfaceLocked_ = false;
}

// Renders a colour pair once and keeps the sheet until the destructor; map entries do not move, so
// the reference stays valid as more are added. The caller checks fonts_ and surface_ first.
const VisFont& SDLVisualisation::font(uint32_t foreground, uint32_t background) {
    const FontKey key{foreground, background, false};
    auto found = fonts_->find(key);
    if (found == fonts_->end()) {
        VisFont font;
        font.sheet = makeGlyphSheet(library_, *surface_->format, foreground, background);
        found = fonts_->emplace(key, font).first;
    }
    return found->second;
}

int SDLVisualisation::drawText(uint32_t foreground, uint32_t background, const char* text, int32_t x,
                               int32_t y) {
    if (!fonts_ || !surface_) return x;
    const VisFont& glyphs = font(foreground, background);
    SDL_Rect destination{static_cast<uint16_t>(x), static_cast<uint16_t>(y + 1), glyphs.glyphWidth,
                         glyphs.glyphHeight};
    // Only bytes 33 to 126 are drawn; a space or other byte just advances, leaving what lay
    // beneath. "A B" draws two glyphs and advances three times.
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c; ++c) {
        if (*c >= 33 && *c <= 126) {
            SDL_Rect source = glyphSource(*c);
            SDL_Rect target = destination;  // SDL clips it in place
            library_.SDL_UpperBlit(glyphs.sheet, &source, surface_, &target);
        }
        destination.x += glyphs.advance;
    }
    return destination.x;
}

// Zero until drawText has created a font; after that the first font's advance is used whatever the
// colours.
int SDLVisualisation::textWidth(const char* text) const {
    if (!fonts_ || fonts_->empty()) return 0;
    return fonts_->begin()->second.advance * static_cast<int>(std::strlen(text));
}

uint32_t SDLVisualisation::mapRGB(uint8_t red, uint8_t green, uint8_t blue) const {
    if (!available_ || !surface_) return 0;
    return library_.SDL_MapRGB(surface_->format, red, green, blue);
}

// Writes the raw pixel value, such as mapRGB returns, and leaves marking the area dirty to the
// caller.
void SDLVisualisation::fillRect(uint32_t pixel, int32_t x, int32_t y, int32_t width, int32_t height) {
    if (!available_ || !surface_) return;
    SDL_Rect rect{static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<uint16_t>(width),
                  static_cast<uint16_t>(height)};
    library_.SDL_FillRect(surface_, &rect, pixel);
}
