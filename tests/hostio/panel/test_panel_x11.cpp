// The panel on a real X server: its window, titled after the CPU, shows the
// background bitmap and a lit LED where the layout puts them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/hostio/panel/panel_rig.h"
#include "tests/hostio/vis/xvfb_server.h"

namespace {

// Colours the build's bitmaps are drawn with: the board and a lit LED.
constexpr unsigned long kBoardColour = 0x144628;
constexpr unsigned long kLitLedColour = 0xFF2020;

TEST(PanelX11, WindowShowsTheBackgroundAndALitLed) {
    if (!vis_test::onPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed (package xvfb): no X11 check";
    vis_test::Xvfb server(1024, 800);
    ASSERT_FALSE(server.display().empty()) << server.failure();
    setenv("DISPLAY", server.display().c_str(), 1);

    panel_test::PanelRig rig(loom::Params{{"cpu_name", "cpu0"}}, "x11");
    rig.start();
    ASSERT_NE(rig.window(), nullptr);
    rig.ledsPeer.connector.setValue(0x80);

    Display* display = XOpenDisplay(server.display().c_str());
    ASSERT_NE(display, nullptr);
    // Window points: the background left of the widget band, and the centre
    // of the leftmost user LED (panel (255, 45), 8 rows below the window's).
    const vis_test::ProbeResult result = vis_test::waitForPixels(
        server, display, "ZADO cpu0", 640, 777, {{20, 20, kBoardColour}, {255, 37, kLitLedColour}},
        [&rig] { rig.panel().vis_gui_callback(); });
    EXPECT_NE(result.window, 0u) << "no window titled ZADO cpu0";
    EXPECT_TRUE(result.shown) << result.failure << "; pixels seen at the probes:" << result.seen;
    XCloseDisplay(display);
}

}  // namespace
