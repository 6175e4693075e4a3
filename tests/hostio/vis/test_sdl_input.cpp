// Events pushed into SDL's queue, taken and translated by poll.
#include "tests/hostio/vis/vis_fixture.h"

#include "hostio/vis/sdl_push_button_region.h"

namespace vis_test {
namespace {

using SDLInput = VisWindowTest;

TEST_F(SDLInput, KeysBecomeKeyCodesOfTheTable) {
    openWindow(64, 64);
    grantFocus(true);
    struct Case {
        Uint32 sdlType;
        int scanCode;
        int32_t type, keyCode;
    };
    // A key without a table entry is still delivered, with key code 0, whereas scan code 0 yields
    // no key event. 511 is the highest scan code below SDL's limit of 512.
    const Case cases[] = {
        {SDL_KEYDOWN, SDL_SCANCODE_A, VIS_EVENT_KEY_DOWN, 49},
        {SDL_KEYUP, SDL_SCANCODE_A, VIS_EVENT_KEY_UP, 49},
        {SDL_KEYDOWN, SDL_SCANCODE_F12, VIS_EVENT_KEY_DOWN, 13},
        {SDL_KEYDOWN, SDL_SCANCODE_ESCAPE, VIS_EVENT_KEY_DOWN, 1},
        {SDL_KEYUP, SDL_SCANCODE_MENU, VIS_EVENT_KEY_UP, 106},
        {SDL_KEYDOWN, SDL_SCANCODE_F24, VIS_EVENT_KEY_DOWN, 0},  // not in the table
        {SDL_KEYDOWN, 0, VIS_EVENT_NONE, 0},
        {SDL_KEYDOWN, 511, VIS_EVENT_KEY_DOWN, 0},
    };
    for (const Case& c : cases) {
        pushKey(c.sdlType, c.scanCode);
        const VisEvent event = take();
        EXPECT_EQ(event.type, c.type) << "scan code " << c.scanCode;
        EXPECT_EQ(event.keyCode, c.keyCode) << "scan code " << c.scanCode;
    }

    // Beyond SDL's scan code range, so it must not be used as a table index; it is taken from the
    // queue with a warning and yields no key event.
    pushKey(SDL_KEYDOWN, 600);
    testing::internal::CaptureStderr();
    const VisEvent discarded = take();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Warning! Undefined scan symbol: '600'. Event will be discarded!\n");
    EXPECT_EQ(discarded.type, VIS_EVENT_NONE);
}

TEST_F(SDLInput, InputWithoutFocusAndOtherWindowsEventsStayQueued) {
    openWindow(64, 64);
    pushKey(SDL_KEYDOWN, SDL_SCANCODE_A);
    VisEvent event;
    EXPECT_FALSE(vis_->poll(event));
    // Polled twice because a first poll that removed the event would also return false; the key
    // then arrives once focus is granted.
    EXPECT_FALSE(vis_->poll(event)) << "still at the head of the queue";
    grantFocus(true);
    EXPECT_EQ(take().keyCode, 49);

    // Any ID other than this window's will do. Its close is neither taken nor allowed to set the
    // quit flag.
    pushWindowEvent(SDL_WINDOWEVENT_CLOSE, windowId() + 1);
    EXPECT_FALSE(vis_->poll(event));
    EXPECT_FALSE(vis_->hasQuit());
}

TEST_F(SDLInput, CloseOfThisWindowAndQuitSetTheQuitFlag) {
    openWindow(64, 64);
    // No focus has been granted yet: a close of this window is taken without it, while the quit
    // event below has to wait.
    pushWindowEvent(SDL_WINDOWEVENT_CLOSE, windowId());
    EXPECT_EQ(take().type, VIS_EVENT_QUIT);
    EXPECT_TRUE(vis_->hasQuit());

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    push(quit);
    VisEvent event;
    EXPECT_FALSE(vis_->poll(event)) << "quit needs input focus";
    grantFocus(true);
    EXPECT_EQ(take().type, VIS_EVENT_QUIT);
}

TEST_F(SDLInput, ExposureMarksTheWindowDirty) {
    openWindow(64, 64);
    // Exposure is not filtered by window, unlike a close: even another ID is taken and marks this
    // window dirty.
    pushWindowEvent(SDL_WINDOWEVENT_EXPOSED, windowId() + 1);
    VisEvent event;
    ASSERT_TRUE(vis_->poll(event));
    EXPECT_EQ(event.type, VIS_EVENT_NONE);
    EXPECT_NE(vis_->dirtyRect(), nullptr) << "presented by the next poll";
}

TEST_F(SDLInput, PressOnARenderRegionCapturesTheMouseUntilTheRelease) {
    openWindow(640, 777);
    grantFocus(true);
    VisRenderRegion* region = vis_->createRenderRegion();
    // Covers x 160 to 479 and y 517 to 776, the bottom of the window. The press at (200, 530) thus
    // becomes 200 - 160 = 40 and 530 - 517 = 13.
    region->setRect(160, 517, 320, 260);

    pushMouse(SDL_MOUSEBUTTONDOWN, 200, 530);
    VisEvent event = take();
    EXPECT_EQ(event.type, VIS_EVENT_MOUSE_DOWN);
    EXPECT_EQ(event.x, 40);
    EXPECT_EQ(event.y, 13);
    EXPECT_EQ(event.button, 1);
    EXPECT_EQ(event.region, region);

    // Outside the region, but the press has captured the mouse, so the region still gets the
    // event. The position is clamped: 10 - 160 = -150 becomes 0, and 900 - 517 = 383 becomes 259,
    // the last row. The relative motion passes unclamped.
    pushMouse(SDL_MOUSEMOTION, 10, 900, -190, 370);
    event = take();
    EXPECT_EQ(event.type, VIS_EVENT_MOUSE_MOTION);
    EXPECT_EQ(event.x, 0);
    EXPECT_EQ(event.y, 259);
    EXPECT_EQ(event.dx, -190);
    EXPECT_EQ(event.dy, 370);
    EXPECT_EQ(event.region, region);

    // The release itself still belongs to the capture and is clamped in the same way; only
    // afterwards does the region lose the mouse.
    pushMouse(SDL_MOUSEBUTTONUP, 10, 900);
    event = take();
    EXPECT_EQ(event.type, VIS_EVENT_MOUSE_UP);
    EXPECT_EQ(event.x, 0);
    EXPECT_EQ(event.y, 259);

    pushMouse(SDL_MOUSEMOTION, 10, 900);
    event = take();
    EXPECT_EQ(event.type, VIS_EVENT_NONE) << "outside every region once released";
    EXPECT_EQ(event.region, nullptr);
    delete region;
}

TEST_F(SDLInput, RegionDestroyedWhileCapturedOrGrabbedIsNoLongerATarget) {
    openWindow(640, 480);
    grantFocus(true);
    VisRenderRegion* region = vis_->createRenderRegion();
    region->setRect(0, 0, 100, 100);
    pushMouse(SDL_MOUSEBUTTONDOWN, 10, 10);
    EXPECT_EQ(take().region, region);
    // The press above made the region the capture target and this makes it the grab target too.
    // Deleting it must clear both, or the next mouse event would use a dangling pointer.
    vis_->grabMouse(region);
    delete region;

    pushMouse(SDL_MOUSEMOTION, 20, 20);
    VisEvent event = take();
    EXPECT_EQ(event.type, VIS_EVENT_NONE);
    EXPECT_EQ(event.region, nullptr);
    // The release that would have ended the capture finds no target either and must pass without
    // effect.
    pushMouse(SDL_MOUSEBUTTONUP, 20, 20);
    EXPECT_EQ(take().type, VIS_EVENT_NONE);
}

TEST_F(SDLInput, PushButtonHighlightsPressesAndReleasesAsAKey) {
    openWindow(200, 100);
    grantFocus(true);
    auto* button = static_cast<SDLPushButtonRegion*>(vis_->createPushButtonRegion());
    button->setRect(20, 20, 1, 1);
    button->setKeyCode(7);
    button->setEnabled(true);
    VisBitmap* normal = solid(0, 0, 255);
    VisBitmap* highlight = solid(255, 255, 0);
    VisBitmap* pressed = solid(255, 0, 0);
    button->setNormalBitmap(normal);
    button->setHighlightBitmap(highlight);
    button->setPressedBitmap(pressed);
    // Mapped through the window so that the values are in the same pixel format as those read back
    // from it.
    const uint32_t normalPixel = vis_->mapRGB(0, 0, 255), highlightPixel = vis_->mapRGB(255, 255, 0),
                   pressedPixel = vis_->mapRGB(255, 0, 0);
    EXPECT_EQ(pixel(20, 20), normalPixel);

    struct Step {
        Uint32 sdlType;
        int32_t x, type, keyCode;
        uint32_t shown;
    };
    // The steps build on each other. Releasing over the button returns it to the highlight, not to
    // normal; only moving away to x 150 does that.
    const Step steps[] = {
        {SDL_MOUSEMOTION, 20, VIS_EVENT_NONE, 0, highlightPixel},
        {SDL_MOUSEBUTTONDOWN, 20, VIS_EVENT_KEY_DOWN, 7, pressedPixel},
        {SDL_MOUSEBUTTONUP, 20, VIS_EVENT_KEY_UP, 7, highlightPixel},
        {SDL_MOUSEMOTION, 150, VIS_EVENT_NONE, 0, normalPixel},
    };
    for (const Step& step : steps) {
        pushMouse(step.sdlType, step.x, 20);
        const VisEvent event = take();
        EXPECT_EQ(event.type, step.type) << "event " << step.sdlType << " at " << step.x;
        EXPECT_EQ(event.keyCode, step.keyCode) << "event " << step.sdlType << " at " << step.x;
        // The button reports through its key code alone, so the event names no region even while
        // the pointer is over it.
        EXPECT_EQ(event.region, nullptr);
        EXPECT_EQ(pixel(20, 20), step.shown) << "event " << step.sdlType << " at " << step.x;
    }
    delete button;
}

}  // namespace
}  // namespace vis_test
