// An X server of a test's own: an Xvfb on a display number the server picks
// itself, stopped with the test; a window looked up by its title, and the
// pixels it shows.
#pragma once

#include <X11/Xlib.h>
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace vis_test {

// Whether `program` is an executable file in a directory of PATH.
bool onPath(const std::string& program);

class Xvfb {
public:
    // A screen of `width` x `height` at 24 bits.
    explicit Xvfb(int width = 800, int height = 600);
    ~Xvfb();
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    // ":N", or empty when the server did not start.
    const std::string& display() const { return display_; }
    // Why the server did not start (empty when it did).
    const std::string& failure() const { return failure_; }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    int numberPipe_ = -1;
    std::string display_;
    std::string failure_;
};

// The first window below `parent` titled `title`, or 0.
Window findWindow(Display* display, Window parent, const std::string& title);

// A point of a window and the colour expected there (0xRRGGBB).
struct PixelProbe {
    int x, y;
    unsigned long expected;
};

struct ProbeResult {
    Window window = 0;    // 0 when no window had the title
    bool shown = false;   // every probe had its colour
    std::string seen;     // the pixels last read at the probes
    std::string failure;  // how long the wait took, when they did not
};

// Waits up to five seconds of the time of the server and this process (a
// loaded machine slows the clock as it slows them), calling `pump` before
// each look (the window's owner presents its pictures there), until the
// window titled `title` shows every probe's colour within its top-left
// `width` x `height`.
ProbeResult waitForPixels(const Xvfb& server, Display* display, const std::string& title, int width,
                          int height, const std::vector<PixelProbe>& probes,
                          const std::function<void()>& pump);

}  // namespace vis_test
