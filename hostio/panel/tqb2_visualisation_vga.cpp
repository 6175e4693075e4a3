// The panel's text console and frame buffer (the write-only VGA memory) and
// the LCD picture.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "hostio/panel/panel_colours.h"
#include "hostio/panel/tqb2_visualisation.h"
#include "hostio/vis/visualisation.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

namespace {

// Offsets between the console's end and the frame buffer's start belong to neither, and
// vis_vga_write drops them.
constexpr uint64_t kConsoleEnd = 0x00FFFF;
constexpr uint64_t kFrameBufferStart = 0x100000;
constexpr uint64_t kFrameBufferEnd = 0x1FFFFF;
constexpr int32_t kFrameBufferX = 64;
constexpr int32_t kFrameBufferY = 386;

constexpr int32_t kConsoleBoxX = 40;
constexpr int32_t kConsoleBoxY = 87;
constexpr int32_t kConsoleBoxW = 560;
constexpr int32_t kConsoleBoxH = 280;
constexpr int32_t kConsoleTextX = 80;
constexpr int32_t kConsoleLineHeight = 10;

constexpr uint32_t kLcdWidth = 320;
constexpr uint32_t kLcdHeight = 260;
constexpr int32_t kLcdRowOffset = 10;

enum FrameBufferCorner : size_t { X0, Y0, X1, Y1 };

// A 4-bit channel drawn as 8 bits.
uint8_t channel8(uint32_t data, unsigned shift) {
    // The largest channel value, 0xF, becomes 240, so full white is slightly below 255.
    return static_cast<uint8_t>(((data >> shift) & 0xF) * 16);
}

}  // namespace

using Panel = Component__TQB2_Visualisation;

// The memory is write-only: a read answers zeros rather than whatever the
// access's buffer held.
qfx::Tx_Result Panel::VGA_RAM_read(qfx::ReadTransaction tx) {
    if (uint8_t* data = tx.getData()) std::memset(data, 0, tx.getAccessWidth());
    return qfx::Tx_Result::OK;
}

// Bytes are gathered lowest first, so 34 12 becomes 0x1234, and those past the fourth are ignored.
// An access without data counts as zero: nothing on the console, a black pixel in the frame
// buffer.
qfx::Tx_Result Panel::VGA_RAM_write(qfx::WriteTransaction tx) {
    uint32_t data = 0;
    if (const uint8_t* bytes = tx.getData()) {
        const uint32_t count = std::min<uint32_t>(tx.getAccessWidth(), sizeof data);
        for (uint32_t k = 0; k < count; ++k) data |= uint32_t{bytes[k]} << (8 * k);
    }
    vis_vga_write(tx.getAddress(), data);
    return qfx::Tx_Result::OK;
}

// A debugger's write reaches neither the console nor the frame buffer.
qfx::Tx_Result Panel::VGA_RAM_debugWrite(qfx::WriteTransaction) {
    return qfx::Tx_Result::OK;
}

void Panel::vis_vga_write(uint64_t offset, uint32_t data) {
    if (offset <= kConsoleEnd) {
        vis_console_putc(static_cast<uint8_t>(data & 0xFF));
    } else if (offset >= kFrameBufferStart && offset <= kFrameBufferEnd) {
        // Bits 2 to 10 of the offset give the column and bits 11 to 17 the row, so 0x100804 is
        // pixel (1, 1). Higher bits are masked off, which makes the 512 by 128 picture repeat
        // every 0x40000 bytes.
        const auto x = static_cast<int32_t>((offset >> 2) & 0x1FF);
        const auto y = static_cast<int32_t>((offset >> 11) & 0x7F);
        // Red is in bits 8 to 11, green in 4 to 7 and blue in 0 to 3: 0xF80 draws as 240, 128, 0.
        vis_fb_pixel(x, y, channel8(data, 8), channel8(data, 4), channel8(data, 0));
    }
}

void Panel::clearConsole() {
    console_col_ = console_row_ = 0;
    for (ConsoleLine& line : console_text_) line.fill('\0');
}

// On entry the cursor is inside the text, because wrapping and scrolling at the end of each call
// bring it back. A line needs room for kConsoleColumns characters and a terminator.
void Panel::vis_console_putc(uint8_t ch) {
    if (ch == 0) return;
    ConsoleLine& line = console_text_[static_cast<size_t>(console_row_)];
    if (ch == '\n') {
        line[static_cast<size_t>(console_col_)] = '\0';
        console_col_ = 0;
        ++console_row_;
    } else {
        line[static_cast<size_t>(console_col_)] = static_cast<char>(ch);
        line[static_cast<size_t>(console_col_) + 1] = '\0';
        // The wrap comes as soon as the last column is filled, so a newline sent right after a
        // full line leaves an empty row.
        if (++console_col_ == kConsoleColumns) {
            console_col_ = 0;
            ++console_row_;
        }
    }
    // Scrolling moves each line up by one and empties the last, where the cursor then starts at
    // column 0. A forward copy is right here because the destination begins before the source.
    if (console_row_ == kConsoleRows) {
        std::copy(console_text_.begin() + 1, console_text_.end(), console_text_.begin());
        console_text_.back().fill('\0');
        console_row_ = kConsoleRows - 1;
        console_col_ = 0;
    }
    vis_console_redraw();
    // Drawing alone does not present the text; vis_poll sees this flag and invalidates the whole
    // window area once, however many characters arrived.
    panel_refresh_pending_ = true;
}

void Panel::vis_console_redraw() {
    if (!hasWindow()) return;
    VisRenderRegion& region = *panel_region_;
    const uint32_t black = panel_colour::pixel(region, panel_colour::kBlack);
    const uint32_t grey = panel_colour::pixel(region, panel_colour::kText);
    region.fillRect(black, kConsoleBoxX, kConsoleBoxY, kConsoleBoxW, kConsoleBoxH);
    for (int r = 0; r < kConsoleRows; ++r) {
        region.drawText(grey, black, console_text_[static_cast<size_t>(r)].data(), kConsoleTextX,
                        kConsoleBoxY + kConsoleLineHeight * r);
    }
}

// The pixel is drawn at once, while its presentation waits for vis_poll. The dirty rectangle holds
// inclusive corners in panel coordinates, so pixel (0, 0) starts it as 64, 386, 64, 386.
void Panel::vis_fb_pixel(int32_t x, int32_t y, uint8_t red, uint8_t green, uint8_t blue) {
    if (!hasWindow()) return;
    const int32_t px = x + kFrameBufferX;
    const int32_t py = y + kFrameBufferY;
    panel_region_->fillRect(panel_region_->mapRGB(red, green, blue), px, py, 1, 1);
    if (!fb_dirty_) {
        fb_dirty_rect_ = {px, py, px, py};
        fb_dirty_ = true;
        return;
    }
    fb_dirty_rect_[X0] = std::min(fb_dirty_rect_[X0], px);
    fb_dirty_rect_[Y0] = std::min(fb_dirty_rect_[Y0], py);
    fb_dirty_rect_[X1] = std::max(fb_dirty_rect_[X1], px);
    fb_dirty_rect_[Y1] = std::max(fb_dirty_rect_[Y1], py);
}

// At most every second GUI cycle presents the frame buffer's dirty area.
void Panel::vis_fb_present() {
    if (fb_refresh_countdown_ != 0) {
        --fb_refresh_countdown_;
        return;
    }
    // Both corners are inside the area, hence the + 1: a single pixel has width and height 1.
    panel_region_->invalidate(fb_dirty_rect_[X0], fb_dirty_rect_[Y0],
                              fb_dirty_rect_[X1] - fb_dirty_rect_[X0] + 1,
                              fb_dirty_rect_[Y1] - fb_dirty_rect_[Y0] + 1);
    fb_refresh_countdown_ = 1;
}

// The value packs x in bits 32 to 47, y in 16 to 31 and the colour in the low 16, so unsigned long
// must be 64 bits wide. 0x0005000AF800 is x 5, y 10, colour 0xF800.
void Panel::LCD_setValue(unsigned long value) {
    const auto x = static_cast<uint32_t>((value >> 32) & 0xFFFF);
    const auto y = static_cast<uint32_t>((value >> 16) & 0xFFFF);
    const auto colour = static_cast<uint32_t>(value & 0xFFFF);
    if (x >= kLcdWidth || y >= kLcdHeight) {
        std::printf("OUT OF RANGE - LCD write x:%d y:%d data:%x\n\n", static_cast<int>(x),
                    static_cast<int>(y), colour);
        return;
    }
    vis_lcd_pixel(static_cast<int32_t>(x), static_cast<int32_t>(y), colour);
}

void Panel::vis_lcd_pixel(int32_t x, int32_t y, uint32_t colour) {
    if (!hasWindow()) return;
    // The colour is 5-6-5, with each channel moved to the top of its byte: 0xFFFF gives 248, 252,
    // 248.
    const auto red = static_cast<uint8_t>((colour >> 8) & 0xF8);
    const auto green = static_cast<uint8_t>((colour >> 3) & 0xFC);
    const auto blue = static_cast<uint8_t>((colour & 0x1F) << 3);
    lcd_region_->fillRect(panel_region_->mapRGB(red, green, blue), x, y + kLcdRowOffset, 1, 1);
    lcd_refresh_pending_ = true;
}

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
