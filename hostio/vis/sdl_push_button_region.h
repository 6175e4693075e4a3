// A rectangle of the window showing one of three images and acting as a key.
#pragma once

#include "hostio/vis/sdl_region_shape.h"
#include "hostio/vis/visualisation.h"

#include <array>

class SDLPushButtonRegion : public VisPushButtonRegion {
public:
    enum State { kNormal = 0, kHighlighted = 1, kPressed = 2 };

    explicit SDLPushButtonRegion(SDLVisualisation& window) : shape_(window) {}
    ~SDLPushButtonRegion() override;

    void setEnabled(bool enabled) override { shape_.setEnabled(enabled); }
    void setRect(int32_t x, int32_t y, int32_t width, int32_t height) override {
        shape_.setRect(x, y, width, height);
    }
    void setNormalBitmap(const VisBitmap* bitmap) override { setImage(kNormal, bitmap); }
    void setPressedBitmap(const VisBitmap* bitmap) override { setImage(kPressed, bitmap); }
    void setHighlightBitmap(const VisBitmap* bitmap) override { setImage(kHighlighted, bitmap); }
    void setKeyCode(int32_t code) override { keyCode_ = code; }

    const SDLRegionShape& shape() const { return shape_; }
    int32_t keyCode() const { return keyCode_; }
    State state() const { return state_; }
    // Shows the image of `state`; nothing when it is already shown.
    void setState(State state);

private:
    void setImage(State state, const VisBitmap* bitmap);
    void draw();

    SDLRegionShape shape_;
    int32_t keyCode_ = 0;
    std::array<VisBitmap*, 3> images_{};
    State state_ = kNormal;
};
