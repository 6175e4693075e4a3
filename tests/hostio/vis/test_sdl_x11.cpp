// The window on a real X server: an Xvfb of the test's own, on a display
// number the server picks itself.
#include "hostio/vis/sdl_visualisation.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/hostio/vis/xvfb_server.h"

namespace {

using vis_test::onPath;
using vis_test::Xvfb;

TEST(SDLWindowX11, WindowWithItsTitleShowsAFilledRectangle) {
    if (!onPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed (package xvfb): no X11 check";
    Xvfb server;
    ASSERT_FALSE(server.display().empty()) << server.failure();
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
    // The rectangle's corners in red, the pixels just beyond them black.
    const vis_test::ProbeResult result =
        vis_test::waitForPixels(server, display, title, 200, 100,
                                {{20, 10, 0xFF0000}, {69, 39, 0xFF0000}, {19, 9, 0}, {70, 40, 0}}, [&vis] {
                                    VisEvent event;
                                    while (vis.poll(event)) {
                                    }
                                });
    EXPECT_NE(result.window, 0u) << "no window titled " << title;
    EXPECT_TRUE(result.shown) << result.failure << "; pixels seen at the probes:" << result.seen;
    XCloseDisplay(display);
    delete region;
}

}  // namespace
