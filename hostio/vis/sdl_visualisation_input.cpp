// Input: taking this window's events from SDL's queue, translating them and
// routing the mouse to regions.
#include "hostio/vis/sdl_visualisation.h"

#include "hostio/vis/sdl_push_button_region.h"
#include "hostio/vis/sdl_render_region.h"

#include <algorithm>
#include <cstdio>

namespace {

// The upper limit is size - 1, so for size 100 the value 120 gives 99 and -5 gives 0; size 0 also
// gives 0.
int32_t clampToSize(int32_t value, int32_t size) {
    return std::max(0, std::min(value, size - 1));
}

// The first region of `regions`, in creation order, that contains the point.
template <typename Region>
Region* regionAt(const std::vector<Region*>& regions, int32_t px, int32_t py) {
    auto found = std::find_if(regions.begin(), regions.end(),
                              [&](const Region* region) { return region->shape().contains(px, py); });
    return found == regions.end() ? nullptr : *found;
}

}  // namespace

// Shows pending drawing, then handles at most one event. The event is looked at before it is
// taken, because one that ownsEvent rejects must stay in the queue; it also holds back those
// behind it. True means an event was taken, though it may carry nothing for the caller, as with a
// key of scan code 0.
bool SDLVisualisation::poll(VisEvent& event) {
    event = VisEvent{};
    if (!available_) return false;
    present();
    // SDL_PeepEvents does not gather input itself, so the queue is filled first.
    library_.SDL_PumpEvents();
    SDL_Event next;
    const int peeked = library_.SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, 0, 0xFFFF);
    if (peeked == 0) return false;
    if (peeked < 0) {
        std::fprintf(stderr, "Error reading the event queue: %s\n", library_.SDL_GetError());
        return false;
    }
    if (!ownsEvent(next)) return false;
    if (!takeEvent(next)) return false;
    translate(next, event);
    return true;
}

// SDL (since 2.0.22) ends each batch of polled events with a sentinel that
// peeking does not show but SDL_PollEvent hands out first, answering 0; the
// peeked event follows it.
bool SDLVisualisation::takeEvent(SDL_Event& event) {
    // Cleared so that after an answer of 0 the type shows whether a sentinel was handed out or
    // nothing at all.
    event.type = 0;
    if (library_.SDL_PollEvent(&event)) return true;
    return event.type == SDL_POLLSENTINEL && library_.SDL_PollEvent(&event);
}

// Events of other windows, and input while this one lacks focus, stay queued.
bool SDLVisualisation::ownsEvent(const SDL_Event& event) {
    switch (event.type) {
        case SDL_MOUSEMOTION:
            return event.motion.windowID == library_.SDL_GetWindowID(window_);
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            return library_.SDL_GetWindowFlags(window_) & SDL_WINDOW_MOUSE_FOCUS;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE)
                return event.window.windowID == library_.SDL_GetWindowID(window_);
            if (event.window.event == SDL_WINDOWEVENT_EXPOSED) dirty_ = true;
            // Other window events are taken too, and translate ignores them, so they do not block
            // the queue.
            return true;
        default:
            return library_.SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS;
    }
}

void SDLVisualisation::translate(const SDL_Event& event, VisEvent& out) {
    switch (event.type) {
        case SDL_QUIT:
            quit_ = true;
            out.type = VIS_EVENT_QUIT;
            return;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
                quit_ = true;
                out.type = VIS_EVENT_QUIT;
            }
            return;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const int scanCode = event.key.keysym.scancode;
            if (scanCode == 0) return;
            // The table holds kKeyTableSize entries, so a code of that size or more must not be
            // used as an index.
            if (scanCode >= kKeyTableSize) {
                std::fprintf(stderr, "Warning! Undefined scan symbol: '%d'. Event will be discarded!\n",
                             scanCode);
                return;
            }
            out.type = event.type == SDL_KEYDOWN ? VIS_EVENT_KEY_DOWN : VIS_EVENT_KEY_UP;
            out.keyCode = keyTable_[scanCode];
            return;
        }
        case SDL_MOUSEMOTION:
            out.type = VIS_EVENT_MOUSE_MOTION;
            routeMouse(event, out);
            return;
        case SDL_MOUSEBUTTONDOWN:
            out.type = VIS_EVENT_MOUSE_DOWN;
            routeMouse(event, out);
            return;
        case SDL_MOUSEBUTTONUP:
            out.type = VIS_EVENT_MOUSE_UP;
            routeMouse(event, out);
            return;
        default:
            return;
    }
}

// From a press to its release, motion goes to the region that was pressed, even outside its
// rectangle. That early return leaves targetIsButton_ as the press set it, which keeps it matching
// capture_. Otherwise a grabbed button comes first, then a button under the point, then a grabbed
// render region, then a render region under the point. A press on no region captures nothing.
VisRegion* SDLVisualisation::mouseTarget(const SDL_Event& event, int32_t px, int32_t py) {
    const bool down = event.type == SDL_MOUSEBUTTONDOWN;
    if (!down && capture_) return capture_;
    VisRegion* target = nullptr;
    if (grab_ && grabIsButton_) {
        target = grab_;
        targetIsButton_ = true;
    } else if (SDLPushButtonRegion* button = regionAt(pushButtons_, px, py)) {
        target = button;
        targetIsButton_ = true;
    } else {
        targetIsButton_ = false;
        target = grab_ ? grab_ : regionAt(renderRegions_, px, py);
    }
    if (down) capture_ = target;
    return target;
}

void SDLVisualisation::routeMouse(const SDL_Event& event, VisEvent& out) {
    const bool motion = event.type == SDL_MOUSEMOTION;
    const int32_t px = motion ? event.motion.x : event.button.x;
    const int32_t py = motion ? event.motion.y : event.button.y;
    VisRegion* target = mouseTarget(event, px, py);
    // Cleared only after mouseTarget has used it, so the release still reaches the pressed region.
    if (event.type == SDL_MOUSEBUTTONUP) capture_ = nullptr;
    if (highlighted_ && highlighted_ != target) {
        highlighted_->setState(SDLPushButtonRegion::kNormal);
        highlighted_ = nullptr;
    }
    if (!target) {
        out.type = VIS_EVENT_NONE;
        return;
    }
    // targetIsButton_ decides which static_cast is valid, so it must describe the target just
    // returned.
    if (!targetIsButton_) {
        auto* region = static_cast<SDLRenderRegion*>(target);
        const SDLRegionShape& shape = region->shape();
        // For a region at x 100 and 50 wide, a captured drag to 170 gives 70, held to 49.
        out.x = clampToSize(px - shape.x, shape.width);
        out.y = clampToSize(py - shape.y, shape.height);
        if (motion) {
            out.dx = event.motion.xrel;
            out.dy = event.motion.yrel;
        } else {
            out.button = event.button.button;
        }
        out.region = region;
        return;
    }
    auto* button = static_cast<SDLPushButtonRegion*>(target);
    if (motion) {
        out.type = VIS_EVENT_NONE;
        // While highlighted_ already names the button its state is left alone, so a held one keeps
        // its pressed image.
        if (button != highlighted_) {
            button->setState(SDLPushButtonRegion::kHighlighted);
            highlighted_ = button;
        }
    } else if (event.type == SDL_MOUSEBUTTONDOWN) {
        out.keyCode = button->keyCode();
        out.type = VIS_EVENT_KEY_DOWN;
        button->setState(SDLPushButtonRegion::kPressed);
    } else {
        out.keyCode = button->keyCode();
        out.type = VIS_EVENT_KEY_UP;
        button->setState(SDLPushButtonRegion::kHighlighted);
    }
}

// The button test is made once here with dynamic_cast, for mouseTarget to rely on at each event.
// Relative mode makes SDL report movement even when the cursor would stop at the window's edge.
void SDLVisualisation::grabMouse(VisRegion* region) {
    if (available_) {
        library_.SDL_ShowCursor(0);
        library_.SDL_SetRelativeMouseMode(SDL_TRUE);
    }
    grab_ = region;
    grabIsButton_ = dynamic_cast<SDLPushButtonRegion*>(region) != nullptr;
}

void SDLVisualisation::releaseMouse() {
    if (available_) {
        library_.SDL_SetRelativeMouseMode(SDL_FALSE);
        library_.SDL_ShowCursor(1);
    }
    // grabIsButton_ may keep its old value, as mouseTarget reads it only when grab_ is set.
    grab_ = nullptr;
}
