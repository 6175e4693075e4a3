// The window on a real X server: an Xvfb of the test's own, on a display
// number the server picks itself.
#include "hostio/vis/sdl_visualisation.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

bool onPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string directories = path ? path : "";
    for (size_t start = 0; start <= directories.size();) {
        const size_t end = std::min(directories.find(':', start), directories.size());
        if (access((directories.substr(start, end - start) + "/" + program).c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

// An Xvfb started for the test and stopped with it.
class Xvfb {
public:
    Xvfb() {
        int pipeFds[2];
        if (pipe(pipeFds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(pipeFds[0]);
            const std::string fd = std::to_string(pipeFds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "800x600x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(pipeFds[1]);
        numberPipe_ = pipeFds[0];
        // The server writes its display number, then a newline, once it
        // accepts clients; the pipe stays open while it runs, since the
        // server ends when its second write finds the reader gone.
        std::string number;
        pollfd ready{numberPipe_, POLLIN, 0};
        char c = 0;
        while (pid_ > 0 && poll(&ready, 1, 10000) == 1 && read(numberPipe_, &c, 1) == 1 && c != '\n')
            number += c;
        if (!number.empty()) display_ = ":" + number;
    }
    ~Xvfb() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        if (numberPipe_ >= 0) close(numberPipe_);
    }
    const std::string& display() const { return display_; }

private:
    pid_t pid_ = -1;
    int numberPipe_ = -1;
    std::string display_;
};

Window findWindow(Display* display, Window parent, const std::string& title) {
    Window root, parentOut, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, parent, &root, &parentOut, &children, &count)) return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        char* name = nullptr;
        if (XFetchName(display, children[i], &name) && name) {
            if (title == name) found = children[i];
            XFree(name);
        }
        if (!found) found = findWindow(display, children[i], title);
    }
    if (children) XFree(children);
    return found;
}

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
