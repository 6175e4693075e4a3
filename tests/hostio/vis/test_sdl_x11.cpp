// The window on a real X server: an Xvfb of the test's own, on a display
// number the server picks itself.
#include "hostio/vis/sdl_visualisation.h"

#include <X11/Xutil.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "tests/hostio/vis/xvfb_server.h"

namespace {

using vis_test::findWindow;
using vis_test::onPath;
using vis_test::Xvfb;

TEST(SDLWindowX11, WindowWithItsTitleShowsAFilledRectangle) {
    if (!onPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed (package xvfb): no X11 check";
    Xvfb server;
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    setenv("DISPLAY", server.display().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);

    const std::string title = "ZRK window check";
    SDLVisualisation vis(title);
    ASSERT_TRUE(vis.isAvailable());
    vis.openWindow(200, 100, 32);
    VisRenderRegion* region = vis.createRenderRegion();
    region->setRect(0, 0, 200, 100);
    region->fillRect(region->mapRGB(255, 0, 0), 20, 10, 50, 30);
    region->invalidate(0, 0, 200, 100);

    Display* display = XOpenDisplay(server.display().c_str());
    ASSERT_NE(display, nullptr);
    const Window root = DefaultRootWindow(display);
    // The rectangle's corners in red, the pixels just beyond them black.
    struct Probe {
        int x, y;
        unsigned long expected;
    };
    const Probe probes[] = {{20, 10, 0xFF0000}, {69, 39, 0xFF0000}, {19, 9, 0}, {70, 40, 0}};
    Window window = 0;
    std::string seen;
    bool shown = false;
    // The server shows the window once mapped; exposures bring presents again.
    for (int attempt = 0; attempt < 50 && !shown; ++attempt) {
        VisEvent event;
        while (vis.poll(event)) {
        }
        XSync(display, False);
        if (!window) window = findWindow(display, root, title);
        int x = 0, y = 0;
        Window child;
        XImage* image = window && XTranslateCoordinates(display, window, root, 0, 0, &x, &y, &child)
                            ? XGetImage(display, root, x, y, 200, 100, AllPlanes, ZPixmap)
                            : nullptr;
        if (image) {
            shown = true;
            seen.clear();
            for (const Probe& probe : probes) {
                const unsigned long pixel = XGetPixel(image, probe.x, probe.y);
                shown = shown && pixel == probe.expected;
                seen += " " + std::to_string(pixel);
            }
            XDestroyImage(image);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_NE(window, 0u) << "no window titled " << title;
    EXPECT_TRUE(shown) << "pixels seen at the probes:" << seen;
    XCloseDisplay(display);
    delete region;
}

}  // namespace
