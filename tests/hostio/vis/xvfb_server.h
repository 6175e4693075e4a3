// An X server of a test's own: an Xvfb on a display number the server picks
// itself, stopped with the test; and a window looked up by its title.
#pragma once

#include <X11/Xlib.h>
#include <sys/types.h>

#include <string>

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

private:
    pid_t pid_ = -1;
    int numberPipe_ = -1;
    std::string display_;
};

// The first window below `parent` titled `title`, or 0.
Window findWindow(Display* display, Window parent, const std::string& title);

}  // namespace vis_test
