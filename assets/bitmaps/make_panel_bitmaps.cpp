// Draws the front panel's bitmaps into the directory given as the only
// argument: the 640 x 777 background with the widget band, the console and
// frame-buffer areas and the LCD frame; a lit and a dark LED; a released and
// a pushed button. 24-bit uncompressed BMP files, bottom row first.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Colour {
    uint8_t r, g, b;
};

// Pixels are held row by row from the top, so (x, y) sits at y * width_ + x; only write() turns
// the rows over.
class Picture {
public:
    Picture(int width, int height, Colour fill)
        : width_(width), height_(height), pixels_(width * height, fill) {}

    // Each pixel is checked against the picture, so parts of the rectangle outside it are cut off,
    // and a zero or negative size draws nothing.
    void fill(int x, int y, int w, int h, Colour colour) {
        for (int row = y; row < y + h; ++row)
            for (int col = x; col < x + w; ++col)
                if (col >= 0 && col < width_ && row >= 0 && row < height_)
                    pixels_[row * width_ + col] = colour;
    }

    // A disc of radius r centred in the picture, with a highlight.
    void disc(Colour colour, Colour highlight) {
        // For a 10 x 10 picture the centre is (4.5, 4.5) and r is 4.5. Pixel (1, 2) gives 12.25 +
        // 6.25 = 18.5, within 20.25, and is coloured; (1, 1) gives 24.5 and keeps the fill.
        const double cx = (width_ - 1) / 2.0, cy = (height_ - 1) / 2.0, r = width_ / 2.0 - 0.5;
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) {
                const double dx = x - cx, dy = y - cy;
                if (dx * dx + dy * dy <= r * r) pixels_[y * width_ + x] = colour;
            }
        fill(static_cast<int>(cx) - 1, static_cast<int>(cy) - 2, 2, 2, highlight);
    }

    // A raised (or sunken) square button face.
    void bevel(Colour face, Colour light, Colour shadow) {
        fill(0, 0, width_, height_, face);
        fill(0, 0, width_, 1, light);
        fill(0, 0, 1, height_, light);
        // Drawn after the light edges, so the shadow takes the top right and bottom left corners.
        fill(0, height_ - 1, width_, 1, shadow);
        fill(width_ - 1, 0, 1, height_, shadow);
    }

    bool write(const std::string& path) const {
        // BMP rows are padded to a multiple of four bytes: a width of 10 needs 30 bytes and gets
        // 32.
        const int rowBytes = (width_ * 3 + 3) & ~3;
        const uint32_t dataSize = static_cast<uint32_t>(rowBytes * height_);
        // A 14-byte file header and a 40-byte info header come before the pixels. Zero filling
        // also covers the row padding and the header fields not set below, such as compression,
        // where 0 means none.
        std::vector<uint8_t> file(54 + dataSize, 0);
        auto put16 = [&](size_t at, uint32_t v) {
            file[at] = v & 0xFF;
            file[at + 1] = (v >> 8) & 0xFF;
        };
        auto put32 = [&](size_t at, uint32_t v) {
            put16(at, v & 0xFFFF);
            put16(at + 2, v >> 16);
        };
        file[0] = 'B';
        file[1] = 'M';
        put32(2, static_cast<uint32_t>(file.size()));
        put32(10, 54);
        put32(14, 40);
        put32(18, static_cast<uint32_t>(width_));
        // A positive height tells readers that the bottom row comes first, which the row loop
        // below must match.
        put32(22, static_cast<uint32_t>(height_));
        put16(26, 1);
        put16(28, 24);
        put32(34, dataSize);
        for (int y = 0; y < height_; ++y) {
            uint8_t* row = &file[54 + static_cast<size_t>((height_ - 1 - y) * rowBytes)];
            for (int x = 0; x < width_; ++x) {
                const Colour& c = pixels_[y * width_ + x];
                row[3 * x] = c.b;
                row[3 * x + 1] = c.g;
                row[3 * x + 2] = c.r;
            }
        }
        FILE* out = std::fopen(path.c_str(), "wb");
        if (!out) return false;
        const bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
        // fclose is called first so that the file is closed even after a short write; its result
        // counts too, as buffered bytes may fail to reach the disk only then.
        return std::fclose(out) == 0 && written;
    }

private:
    int width_, height_;
    std::vector<Colour> pixels_;
};

constexpr Colour kBoard{20, 70, 40};
constexpr Colour kBlack{0, 0, 0};
constexpr Colour kFrame{90, 90, 90};
constexpr Colour kSilk{220, 220, 200};

// The background in window coordinates (the panel's drawing region starts 8
// rows above the window).
Picture panelBackground() {
    constexpr int kPanelTop = -8;
    Picture picture(640, 777, kBoard);
    picture.fill(0, 0, 640, 2, kSilk);
    picture.fill(0, 775, 640, 2, kSilk);
    // Each frame is filled first and the black area over it, which leaves the frame's border
    // visible.
    picture.fill(38, 18 + kPanelTop, 564, 53, kFrame);
    picture.fill(40, 20 + kPanelTop, 560, 49, kBlack);
    picture.fill(38, 85 + kPanelTop, 564, 284, kFrame);
    picture.fill(40, 87 + kPanelTop, 560, 280, kBlack);
    picture.fill(62, 384 + kPanelTop, 516, 132, kFrame);
    picture.fill(64, 386 + kPanelTop, 512, 128, kBlack);
    // These rows are window coordinates already, so kPanelTop is not added. The black area ends at
    // 517 + 260 = 777, the picture's lower edge, so the frame has no bottom border.
    picture.fill(156, 513, 328, 264, kFrame);
    picture.fill(160, 517, 320, 260, kBlack);
    return picture;
}

Picture led(Colour colour, Colour highlight) {
    Picture picture(10, 10, kBlack);
    picture.disc(colour, highlight);
    return picture;
}

Picture button(bool pushed) {
    Picture picture(15, 15, kBlack);
    const Colour light{230, 230, 230}, shadow{70, 70, 70};
    picture.bevel(pushed ? Colour{120, 120, 120} : Colour{180, 180, 180}, pushed ? shadow : light,
                  pushed ? light : shadow);
    return picture;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
        return 2;
    }
    const std::string dir = std::string(argv[1]) + "/";
    // All five pictures are drawn before the first is written; a failed write ends the program and
    // leaves the earlier files in place.
    const struct {
        const char* name;
        Picture picture;
    } files[] = {
        {"TQB2_panel.bmp", panelBackground()},
        {"led_on.bmp", led({255, 32, 32}, {255, 200, 200})},
        {"led_off.bmp", led({70, 10, 10}, {110, 40, 40})},
        {"button0.bmp", button(false)},
        {"button0_pushed.bmp", button(true)},
    };
    for (const auto& file : files) {
        if (!file.picture.write(dir + file.name)) {
            std::fprintf(stderr, "error: cannot write %s%s\n", dir.c_str(), file.name);
            return 1;
        }
    }
    return 0;
}
