// The panel on a real X server: its window, titled after the CPU, shows the
// background bitmap and a lit LED where the layout puts them.
#include <X11/Xutil.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "tests/hostio/panel/panel_rig.h"
#include "tests/hostio/vis/xvfb_server.h"

namespace {

// Colours the build's bitmaps are drawn with: the board and a lit LED.
constexpr unsigned long kBoardColour = 0x144628;
constexpr unsigned long kLitLedColour = 0xFF2020;

TEST(PanelX11, WindowShowsTheBackgroundAndALitLed) {
    if (!vis_test::onPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed (package xvfb): no X11 check";
    vis_test::Xvfb server(1024, 800);
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    setenv("DISPLAY", server.display().c_str(), 1);

    panel_test::PanelRig rig(loom::Params{{"cpu_name", "cpu0"}}, "x11");
    rig.start();
    ASSERT_NE(rig.window(), nullptr);
    rig.ledsPeer.connector.setValue(0x80);

    Display* display = XOpenDisplay(server.display().c_str());
    ASSERT_NE(display, nullptr);
    const Window root = DefaultRootWindow(display);
    // Window points: the background left of the widget band, and the centre
    // of the leftmost user LED (panel (255, 45), 8 rows below the window's).
    struct Probe {
        int x, y;
        unsigned long expected;
    };
    const Probe probes[] = {{20, 20, kBoardColour}, {255, 37, kLitLedColour}};
    Window window = 0;
    bool shown = false;
    std::string seen;
    for (int attempt = 0; attempt < 50 && !shown; ++attempt) {
        rig.panel().vis_gui_callback();
        XSync(display, False);
        if (!window) window = vis_test::findWindow(display, root, "ZADO cpu0");
        int x = 0, y = 0;
        Window child;
        XImage* image = window && XTranslateCoordinates(display, window, root, 0, 0, &x, &y, &child)
                            ? XGetImage(display, root, x, y, 640, 777, AllPlanes, ZPixmap)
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
    EXPECT_NE(window, 0u) << "no window titled ZADO cpu0";
    EXPECT_TRUE(shown) << "pixels seen at the probes:" << seen;
    XCloseDisplay(display);
}

}  // namespace
