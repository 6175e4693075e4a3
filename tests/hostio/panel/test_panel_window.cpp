// The panel's value ports, clicks, touch and close events, and what it does
// without a window, on SDL's dummy video driver.
#include <gtest/gtest.h>

#include "hostio/vis/sdl_visualisation.h"
#include "tests/hostio/panel/panel_rig.h"

namespace panel_test {
namespace {

// Boxes of the panel (x, y of the top-left corner; LEDs are 10 x 10 inside
// their 20 x 20 box).
constexpr int32_t kUserLedX = 250, kUserLedY = 40, kUserLedPitch = 15;
// Offset from an LED's corner to the pixel sampled for it: LED 0 is read at (255, 45), LED 7 at
// 250 + 7 * 15 + 5 = 360.
constexpr int32_t kLedCentre = 5;

// A changed value only marks the LEDs dirty; the drawing follows in a later callback. Four
// callbacks are run before each sampling so that the redraw step is among them.
TEST(PanelValues, LedsLightTheOuterLedsOnceAndRedrawAtTheStatisticsStep) {
    PanelRig rig;
    rig.start();
    for (int i = 0; i < 4; ++i) rig.panel().vis_gui_callback();
    const uint32_t off = rig.panelPixel(kUserLedX + kLedCentre, kUserLedY + kLedCentre);

    // Bits 7 and 0 are set, which are the two ends of the row. The six LEDs between them must keep
    // the unlit colour.
    rig.ledsPeer.connector.setValue(0x81);
    EXPECT_EQ(rig.leds(), 0x81u);
    EXPECT_TRUE(rig.panel().ledsDirty());
    for (int i = 0; i < 4; ++i) rig.panel().vis_gui_callback();
    EXPECT_FALSE(rig.panel().ledsDirty());

    auto led = [&](int i) {
        return rig.panelPixel(kUserLedX + kUserLedPitch * i + kLedCentre, kUserLedY + kLedCentre);
    };
    EXPECT_NE(led(0), off);
    EXPECT_EQ(led(7), led(0));
    for (int i = 1; i < 7; ++i) EXPECT_EQ(led(i), off) << i;

    // Writing the value already held must not ask for another redraw.
    rig.ledsPeer.connector.setValue(0x81);
    EXPECT_FALSE(rig.panel().ledsDirty());
}

// Without a window the LED value is still stored and read back. Values written to the switch and
// touch ports are ignored and these keep answering 0, as does the LCD port after a record for x 1,
// y 2, colour 3.
TEST(PanelValues, ReadOnlyPortsAnswerWithoutAWindow) {
    PanelRig rig(loom::Params{{"disable-visualisation", "true"}});
    rig.start();
    rig.ledsPeer.connector.setValue(0x5A);
    rig.dipPeer.connector.setValue(0xFF);
    rig.touchXPeer.connector.setValue(7);
    rig.fpgaLedPeer.connector.setValue(3);
    rig.lcdPeer.connector.setValue(0x0000000100020003ul);
    EXPECT_EQ(rig.leds(), 0x5Au);
    EXPECT_EQ(rig.dipSwitches(), 0u);
    EXPECT_EQ(rig.buttons(), 0u);
    EXPECT_EQ(rig.touchX(), 0u);
    EXPECT_EQ(rig.touchY(), 0u);
    EXPECT_EQ(rig.penDown(), 0u);
    EXPECT_EQ(rig.lcdPeer.connector.getValue(), 0ul);
}

TEST(PanelWindowless, DisabledOpensNoWindowAndStartsNoTimer) {
    PanelRig rig(loom::Params{{"disable-visualisation", "true"}});
    rig.start();
    EXPECT_EQ(rig.panel().window(), nullptr);
    EXPECT_FALSE(rig.panel().windowFailed());
    EXPECT_FALSE(rig.timerSet());
    // The callback must cope with having no window; the test passes if it simply returns.
    rig.panel().vis_gui_callback();
    // A later change of the parameter leaves the panel windowless.
    uint64_t on = 0;
    ASSERT_EQ(rig.panel().parameter_write_func(0x1000008C, &on), 0u);
    // A second reset does not look at the changed parameter again: neither a window nor a timer
    // appears.
    rig.control.connector.reset(0);
    EXPECT_EQ(rig.panel().window(), nullptr);
    EXPECT_FALSE(rig.timerSet());
}

TEST(PanelWindowless, UnavailableWindowLibraryLeavesThePanelWindowless) {
    PanelRig rig;
    // The maker has to be replaced before start(), because the window is made in the course of it.
    Panel::setWindowMaker(&makeUnavailableWindow);
    rig.start();
    EXPECT_TRUE(rig.panel().windowFailed());
    EXPECT_EQ(rig.panel().window(), nullptr);
    EXPECT_FALSE(rig.timerSet());
    rig.panel().vis_gui_callback();
    rig.fpgaLedPeer.connector.setValue(3);
    // With no window there is nothing to redraw, so a new value does not leave the LEDs marked
    // dirty.
    EXPECT_FALSE(rig.panel().ledsDirty());
    EXPECT_EQ(rig.buttons(), 0u);
}

TEST(PanelWindow, ResetStartsTheTimerAndTitlesTheWindow) {
    PanelRig rig(loom::Params{{"cpu_name", "cpu0"}});
    rig.start();
    ASSERT_NE(rig.window(), nullptr);
    // The title is a fixed word followed by the "cpu_name" parameter.
    EXPECT_EQ(rig.window()->title(), "ZADO cpu0");
    EXPECT_TRUE(rig.timerSet());
}

// The clicks build on each other, so their order matters. The leftmost switch is bit 7 and the
// eighth is bit 0: 0x80, then 0x81, then 0x80 again. The last two clicks lie one pixel outside the
// strip, whose last column is 220 and last row 55, and change nothing.
TEST(PanelClicks, DipSwitches) {
    PanelRig rig;
    rig.start();
    const struct {
        int32_t x, y;
        unsigned int after;
    } clicks[] = {
        {150, 40, 0x80},  // leftmost, upper half: on
        {219, 47, 0x81},  // eighth, upper half: on
        {220, 55, 0x80},  // eighth, lower half: off
        {221, 45, 0x80},  // right of the strip
        {150, 56, 0x80},  // below the strip
    };
    for (const auto& click : clicks) {
        rig.clickPanel(click.x, click.y);
        EXPECT_EQ(rig.dipSwitches(), click.after) << click.x << "," << click.y;
    }
}

// Each click flips one bit, so a second click on the same button clears it. The final value 3
// needs the last two clicks to hit different buttons.
TEST(PanelClicks, ButtonsToggle) {
    PanelRig rig;
    rig.start();
    rig.clickPanel(55, 35);
    EXPECT_EQ(rig.buttons(), 1u);
    rig.clickPanel(55, 35);
    EXPECT_EQ(rig.buttons(), 0u);
    rig.clickPanel(50, 30);
    rig.clickPanel(64, 64);
    EXPECT_EQ(rig.buttons(), 3u);
}

TEST(PanelClicks, ModeAreaSwitchesTheDisplayAtOnce) {
    PanelRig rig;
    // The tick count is already 1234 when the panel starts, yet the label reads "0s".
    rig.ticks.count = 1234;
    rig.start();
    const std::string totals = rig.panel().valueLabelText();
    EXPECT_EQ(totals, "0s");
    // Column 405 is just left of the area and leaves the mode alone; column 406 switches it. The
    // label is then read without a callback from the test in between.
    rig.clickPanel(405, 25);
    EXPECT_EQ(rig.panel().counters().displayMode(), nms::PanelCounters::DisplayMode::totals);
    rig.clickPanel(406, 20);
    EXPECT_EQ(rig.panel().counters().displayMode(), nms::PanelCounters::DisplayMode::rates);
    EXPECT_EQ(rig.panel().valueLabelText(), "0.00");
}

TEST(PanelClicks, RateAreaTogglesRateLimiting) {
    PanelRig rig;
    rig.start();
    EXPECT_TRUE(rig.panel().counters().rateLimitOn());
    // The two clicks are at opposite corners of the area, and each must toggle the limit.
    rig.clickPanel(400, 50);
    EXPECT_FALSE(rig.panel().counters().rateLimitOn());
    rig.clickPanel(489, 58);
    EXPECT_TRUE(rig.panel().counters().rateLimitOn());
}

// The picture's top-left corner is at (160, 517). For column c and row r in it the ports give (340
// - c) * 11 and (r + 20) * 15, so x falls as the mouse moves right. At the corner this is 3740 and
// 300.
TEST(PanelTouch, PressReleaseAndDragOverTheLcd) {
    PanelRig rig;
    rig.start();
    EXPECT_EQ(rig.touchX(), 0u);
    // Moving without a button pressed updates the position but leaves the pen up. Column 170 - 160
    // = 10 gives 330 * 11 = 3630.
    rig.mouse(SDL_MOUSEMOTION, 170, 527);
    EXPECT_EQ(rig.touchX(), (340u - 10) * 11);
    EXPECT_EQ(rig.penDown(), 0u);

    rig.mouse(SDL_MOUSEBUTTONDOWN, 160, 517);
    EXPECT_EQ(rig.touchX(), 3740u);
    EXPECT_EQ(rig.touchY(), 300u);
    EXPECT_EQ(rig.penDown(), 1u);
    // Dragged beyond the picture's right edge: clamped to its last column.
    rig.mouse(SDL_MOUSEMOTION, 600, 600);
    EXPECT_EQ(rig.touchX(), 231u);
    EXPECT_EQ(rig.touchY(), (83u + 20) * 15);
    // Released outside the picture, the pen goes up and the last position remains.
    rig.mouse(SDL_MOUSEBUTTONUP, 10, 10);
    EXPECT_EQ(rig.penDown(), 0u);
    EXPECT_EQ(rig.touchX(), 231u);
}

// A close event does not use up the quit call: a second event must reach it again.
TEST(PanelClose, EachCloseEventCallsQuitOnce) {
    PanelRig rig;
    rig.start();
    rig.closeWindow();
    EXPECT_EQ(rig.quitCalls, 1);
    rig.closeWindow();
    EXPECT_EQ(rig.quitCalls, 2);
}

}  // namespace
}  // namespace panel_test
