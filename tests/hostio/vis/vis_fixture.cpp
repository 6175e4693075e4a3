/*
 * Runs each test against a window on SDL's dummy driver, with focus and input under the test's
 * control. SetUp swaps the library's window-flags entry for a wrapper that adds the bits
 * grantFocus stores in a file-wide variable. The push helpers put events into SDL's real queue,
 * and take drains them again through poll, the way a client would. A test calls openWindow first,
 * because window ids and pixels depend on the window. TearDown releases the bitmaps made by solid,
 * then the window object.
 */
#include "tests/hostio/vis/vis_fixture.h"

#include "hostio/vis/vis_bitmap.h"

#include <cstdlib>
#include <fstream>
#include <vector>

namespace vis_test {

namespace {

// The wrapper is a plain function pointer and cannot carry a fixture object, so its state lives at
// file scope.
decltype(&::SDL_GetWindowFlags) g_realWindowFlags = nullptr;
Uint32 g_extraFlags = 0;
std::vector<VisBitmap*> g_bitmaps;

Uint32 windowFlagsWithFocus(SDL_Window* window) {
    return g_realWindowFlags(window) | g_extraFlags;
}

// Appends the low byte first: 54 in four bytes becomes 54, 0, 0, 0.
void putLittleEndian(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

}  // namespace

void VisWindowTest::SetUp() {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    vis_ = std::make_unique<SDLVisualisation>("test window");
    // A fatal failure here makes GoogleTest skip the test body.
    ASSERT_TRUE(vis_->isAvailable());
    g_extraFlags = 0;
    // The real pointer must be saved before the entry is replaced, or the wrapper would call
    // itself without end.
    g_realWindowFlags = vis_->library().SDL_GetWindowFlags;
    vis_->library().SDL_GetWindowFlags = windowFlagsWithFocus;
}

void VisWindowTest::TearDown() {
    // Releasing goes through vis_, so it has to happen before the reset.
    for (VisBitmap* bitmap : g_bitmaps) vis_->releaseBitmap(bitmap);
    g_bitmaps.clear();
    vis_.reset();
}

void VisWindowTest::openWindow(int32_t width, int32_t height) {
    vis_->openWindow(width, height, 32);
    ASSERT_NE(vis_->surface(), nullptr);
    // Focus is on only while the creation events are drained; the earlier setting then returns, so
    // a grant made before opening the window survives.
    const Uint32 granted = g_extraFlags;
    grantFocus(true);
    VisEvent event;
    while (vis_->poll(event)) {
    }
    g_extraFlags = granted;
}

void VisWindowTest::grantFocus(bool granted) {
    g_extraFlags = granted ? SDL_WINDOW_INPUT_FOCUS | SDL_WINDOW_MOUSE_FOCUS : 0;
}

void VisWindowTest::push(SDL_Event event) {
    using PushEvent = int (*)(SDL_Event*);
    auto pushEvent =
        reinterpret_cast<PushEvent>(findLibrarySymbol(vis_->library().handle(), "SDL_PushEvent"));
    ASSERT_NE(pushEvent, nullptr);
    // SDL_PushEvent returns 1 when the event was queued, 0 when a filter dropped it and a negative
    // value on error.
    ASSERT_EQ(pushEvent(&event), 1);
}

void VisWindowTest::pushKey(Uint32 type, int scanCode) {
    SDL_Event event{};
    event.key.type = type;
    event.key.windowID = windowId();
    event.key.keysym.scancode = static_cast<SDL_Scancode>(scanCode);
    push(event);
}

// The window id comes from the caller, unlike in pushKey and pushMouse, so an event can also name
// another window.
void VisWindowTest::pushWindowEvent(Uint8 windowEvent, Uint32 windowId) {
    SDL_Event event{};
    event.window.type = SDL_WINDOWEVENT;
    event.window.windowID = windowId;
    event.window.event = windowEvent;
    push(event);
}

void VisWindowTest::pushMouse(Uint32 type, int32_t x, int32_t y, int32_t xrel, int32_t yrel) {
    SDL_Event event{};
    if (type == SDL_MOUSEMOTION) {
        event.motion = {type, 0, windowId(), 0, 0, x, y, xrel, yrel};
    } else {
        event.button = {type, 0, windowId(), 0, SDL_BUTTON_LEFT, Uint8(type == SDL_MOUSEBUTTONDOWN),
                        1,    0, x,          y};
    }
    push(event);
}

// Returns the last event polled; when none came the result is zeroed and the count check fails the
// test.
VisEvent VisWindowTest::take() {
    VisEvent event{}, next;
    int taken = 0;
    for (; vis_->poll(next); ++taken) event = next;
    EXPECT_EQ(taken, 1);
    return event;
}

Uint32 VisWindowTest::windowId() {
    return vis_->library().SDL_GetWindowID(vis_->window());
}

// The pitch counts bytes, so the row is found before the cast to 32-bit pixels. Coordinates are
// not checked and must lie inside the surface.
uint32_t VisWindowTest::pixel(int32_t x, int32_t y) const {
    const SDL_Surface* surface = vis_->surface();
    const auto* row = static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch;
    return reinterpret_cast<const uint32_t*>(row)[x];
}

// The fixture keeps ownership; a test that released the bitmap itself would have it released
// twice.
VisBitmap* VisWindowTest::solid(uint8_t red, uint8_t green, uint8_t blue) {
    const uint32_t colour = vis_->mapRGB(red, green, blue);
    g_bitmaps.push_back(vis_->createBitmap(1, 1, &colour));
    return g_bitmaps.back();
}

void writeBmp(const std::string& path, int width, int height, uint8_t red, uint8_t green, uint8_t blue) {
    // BMP rows are padded to a multiple of four bytes: width 3 needs 9 and takes 12, width 5 needs
    // 15 and takes 16.
    const int rowBytes = (width * 3 + 3) & ~3;
    std::vector<uint8_t> bytes = {'B', 'M'};
    putLittleEndian(bytes, 54 + rowBytes * height, 4);
    putLittleEndian(bytes, 0, 4);
    putLittleEndian(bytes, 54, 4);
    putLittleEndian(bytes, 40, 4);
    putLittleEndian(bytes, width, 4);
    putLittleEndian(bytes, height, 4);
    putLittleEndian(bytes, 1, 2);
    putLittleEndian(bytes, 24, 2);
    for (int i = 0; i < 6; ++i) putLittleEndian(bytes, 0, 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) bytes.insert(bytes.end(), {blue, green, red});
        bytes.resize(bytes.size() + rowBytes - width * 3, 0);
    }
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

}  // namespace vis_test
