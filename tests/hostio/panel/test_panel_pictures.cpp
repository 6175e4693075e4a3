// The text console and frame buffer written through "VGA_RAM", and the LCD
// picture written through "LCD".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/hostio/panel/panel_rig.h"

namespace panel_test {
namespace {

// The frame buffer holds one 4-byte word per pixel and 0x800 bytes per row, so pixel (x, y) sits
// at this base + 4 * x + 0x800 * y. Its top-left pixel appears at panel (64, 386).
constexpr uint64_t kFrameBuffer = 0x100000;

// One sequence of writes and the console state expected after it: the cursor's row and column and
// the first two lines. The line pointers own nothing, so the strings behind them must outlive the
// table.
struct ConsoleCase {
    const char* name;
    std::vector<std::pair<uint64_t, uint32_t>> writes;
    int row, col;
    const char* line0;
    const char* line1;
};

// Going through uint8_t keeps a negative char from being sign-extended into the upper bits of the
// written word.
std::vector<std::pair<uint64_t, uint32_t>> textAt0(const std::string& text) {
    std::vector<std::pair<uint64_t, uint32_t>> writes;
    for (char c : text) writes.push_back({0, static_cast<uint8_t>(c)});
    return writes;
}

TEST(PanelConsole, Writes) {
    const std::string full(77, 'x');
    const ConsoleCase cases[] = {
        {"side by side", {{0x0, 'A'}, {0xFFFC, 'B'}, {0x10000, 'C'}}, 0, 2, "AB", ""},
        {"low byte only", {{0x0, 0x1241}, {0x0, 0x1200}}, 0, 1, "A", ""},
        {"full line", textAt0(full), 1, 0, full.c_str(), ""},
        {"line feed after a full line", textAt0(full + "\n"), 2, 0, full.c_str(), ""},
        {"carriage return stored", textAt0("a\rb\nc"), 1, 1, "a\rb", "c"},
        {"28th line feed scrolls", textAt0("first\nsecond" + std::string(27, '\n')), 27, 0, "second", ""},
    };
    for (const ConsoleCase& c : cases) {
        // A new rig for each case starts the cursor at row 0, column 0 again.
        PanelRig rig;
        rig.start();
        for (const auto& [offset, data] : c.writes) rig.vgaWrite(offset, data);
        EXPECT_EQ(rig.panel().consoleRow(), c.row) << c.name;
        EXPECT_EQ(rig.panel().consoleCol(), c.col) << c.name;
        EXPECT_STREQ(rig.panel().consoleLine(0), c.line0) << c.name;
        EXPECT_STREQ(rig.panel().consoleLine(1), c.line1) << c.name;
    }
}

TEST(PanelConsole, TextIsStoredWithoutAWindow) {
    PanelRig rig(loom::Params{{"disable-visualisation", "true"}});
    rig.start();
    rig.vgaWrite(0x10, 'Z');
    EXPECT_STREQ(rig.panel().consoleLine(0), "Z");
}

TEST(PanelFrameBuffer, PixelsLandAtTheirPlaceInEveryMirror) {
    PanelRig rig;
    rig.start();
    // Each 4-bit channel becomes the high nibble of an 8-bit one, so 0xF gives 0xF0 = 240 and not
    // 255. In the same way 0xF4A below gives F0, 40, A0.
    const uint32_t white = rig.rgb(240, 240, 240);
    rig.vgaWrite(kFrameBuffer, 0xFFF);
    EXPECT_EQ(rig.panelPixel(64, 386), white);
    rig.vgaWrite(kFrameBuffer, 0x000);
    EXPECT_EQ(rig.panelPixel(64, 386), rig.rgb(0, 0, 0));
    // The second mirror must reach the same pixel, which the write before has set to black so that
    // the change shows.
    rig.vgaWrite(0x140000, 0xFFF);
    EXPECT_EQ(rig.panelPixel(64, 386), white);
    // The last pixel of the last row: column 64 + 511 = 575, row 386 + 127 = 513.
    rig.vgaWrite(kFrameBuffer + 4 * 511 + 0x800 * 127, 0xF4A);
    EXPECT_EQ(rig.panelPixel(575, 513), rig.rgb(0xF0, 0x40, 0xA0));
    // Outside both ranges: nothing.
    rig.vgaWrite(0x200000, 0xFFF);
    rig.vgaWrite(0x20000, 0xFFF);
    EXPECT_EQ(rig.panel().consoleCol(), 0);
}

TEST(PanelFrameBuffer, PresentedAtMostEverySecondCycle) {
    PanelRig rig;
    rig.start();
    rig.panel().vis_gui_callback();  // the whole panel after "init"
    // Drops what the first callback presented, so that the next list holds the pixel's rectangle
    // alone.
    rig.takePresented();
    rig.vgaWrite(kFrameBuffer + 4 * 10 + 0x800 * 5, 0xFFF);
    rig.panel().vis_gui_callback();
    const std::vector<SDL_Rect> first = rig.takePresented();
    ASSERT_EQ(first.size(), 1u);
    // Column 64 + 10 = 74. The row is 386 + 5 = 391 on the panel, less 8 because the window begins
    // 8 rows down the panel.
    EXPECT_EQ(first[0].x, 74);
    EXPECT_EQ(first[0].y, 391 - 8);
    rig.panel().vis_gui_callback();
    EXPECT_TRUE(rig.takePresented().empty());
}

TEST(PanelFrameBuffer, ReadsAnswerZeroAndDebugWritesChangeNothing) {
    PanelRig rig;
    rig.start();
    for (bool debug : {false, true}) {
        EXPECT_EQ(rig.vgaRead(0x0, debug), std::vector<uint8_t>(4, 0)) << debug;
        EXPECT_EQ(rig.vgaRead(kFrameBuffer, debug), std::vector<uint8_t>(4, 0)) << debug;
    }
    // The pixel is compared with its earlier colour because nothing has been drawn there yet and
    // the background decides it.
    const uint32_t before = rig.panelPixel(64, 386);
    rig.vgaDebugWrite(kFrameBuffer, 0xFFF);
    rig.vgaDebugWrite(0x0, 'A');
    EXPECT_EQ(rig.panelPixel(64, 386), before);
    EXPECT_STREQ(rig.panel().consoleLine(0), "");
}

TEST(PanelLcd, ColoursAndRange) {
    PanelRig rig;
    rig.start();
    // Packs x from bit 32, y into bits 16 to 31 and the colour into bits 0 to 15. Nothing is
    // masked, so y and colour must fit in 16 bits.
    auto record = [](uint64_t x, uint64_t y, uint64_t colour) { return x << 32 | y << 16 | colour; };
    // Colours are 5-6-5 bits wide and are shifted up without filling the low bits: full red is 31
    // * 8 = 248, full green 63 * 4 = 252.
    const struct {
        uint32_t colour;
        uint8_t r, g, b;
    } colours[] = {{0xF800, 248, 0, 0}, {0x07E0, 0, 252, 0}, {0x001F, 0, 0, 248}};
    int32_t x = 0;
    for (const auto& c : colours) {
        // Each colour gets a column of its own, so a pixel left by the previous one cannot satisfy
        // the check. The record's row 0 is looked up at row 10.
        rig.lcdPeer.connector.setValue(record(x, 0, c.colour));
        EXPECT_EQ(rig.lcdPixel(x, 10), rig.rgb(c.r, c.g, c.b)) << std::hex << c.colour;
        ++x;
    }
    testing::internal::CaptureStdout();
    // Column 320 is the first one outside. The message prints the coordinates in decimal and the
    // data in hexadecimal.
    rig.lcdPeer.connector.setValue(record(320, 0, 0x1234));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "OUT OF RANGE - LCD write x:320 y:0 data:1234\n\n");
    testing::internal::CaptureStdout();
    // Column 319 and row 259 are the last ones accepted. This write must stay silent, since the
    // captured text may hold only the message for row 260.
    rig.lcdPeer.connector.setValue(record(319, 259, 0xFFFF));
    rig.lcdPeer.connector.setValue(record(0, 260, 0xFFFF));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "OUT OF RANGE - LCD write x:0 y:260 data:ffff\n\n");
}

}  // namespace
}  // namespace panel_test
