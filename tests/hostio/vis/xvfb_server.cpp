#include "tests/hostio/vis/xvfb_server.h"

#include <X11/Xutil.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "tests/support/process_clock.h"

namespace vis_test {
namespace {

// How long the server may take to start, and a window to show its pixels,
// on the clock of the server (with the programs it starts) and the test.
constexpr std::chrono::milliseconds kStartWithin(20000);
constexpr std::chrono::milliseconds kShowWithin(5000);

double seconds(std::chrono::milliseconds span) {
    return std::chrono::duration<double>(span).count();
}

}  // namespace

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

Xvfb::Xvfb(int width, int height) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
        close(pipeFds[0]);
        const std::string fd = std::to_string(pipeFds[1]);
        const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipeFds[1]);
    numberPipe_ = pipeFds[0];
    // The server writes its display number, then a newline, once it
    // accepts clients; the pipe stays open while it runs, since the
    // server ends when its second write finds the reader gone.
    if (pid_ < 0) {
        failure_ = "Xvfb could not be started";
        return;
    }
    std::string number;
    bool ended = false;  // the newline, or the server's end
    // Before it answers the server runs the keymap compiler and waits for
    // it: its clock is that of the server and the programs it starts.
    zrk_test::ProcessClock clock = zrk_test::ProcessClock::withDescendants();
    const auto readNumber = [&] {
        pollfd ready{numberPipe_, POLLIN, 0};
        char c = 0;
        while (!ended && poll(&ready, 1, 20) == 1) {
            ended = read(numberPipe_, &c, 1) != 1 || c == '\n';
            if (!ended) number += c;
        }
        return ended;
    };
    if (!zrk_test::waitWithin(clock, readNumber, kStartWithin, std::chrono::microseconds(0)))
        failure_ = "Xvfb gave no display number: " + clock.notWithin(seconds(kStartWithin));
    else if (number.empty())
        failure_ = "Xvfb ended before it gave a display number";
    else
        display_ = ":" + number;
}

Xvfb::~Xvfb() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    if (numberPipe_ >= 0) close(numberPipe_);
}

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

ProbeResult waitForPixels(const Xvfb& server, Display* display, const std::string& title, int width,
                          int height, const std::vector<PixelProbe>& probes,
                          const std::function<void()>& pump) {
    const Window root = DefaultRootWindow(display);
    ProbeResult result;
    zrk_test::ProcessClock clock({server.pid()});
    // The server shows the window once mapped; exposures bring presents again.
    const auto look = [&] {
        pump();
        XSync(display, False);
        if (!result.window) result.window = findWindow(display, root, title);
        int x = 0, y = 0;
        Window child;
        XImage* image =
            result.window && XTranslateCoordinates(display, result.window, root, 0, 0, &x, &y, &child)
                ? XGetImage(display, root, x, y, width, height, AllPlanes, ZPixmap)
                : nullptr;
        if (image) {
            result.shown = true;
            result.seen.clear();
            for (const PixelProbe& probe : probes) {
                const unsigned long pixel = XGetPixel(image, probe.x, probe.y);
                result.shown = result.shown && pixel == probe.expected;
                result.seen += " " + std::to_string(pixel);
            }
            XDestroyImage(image);
        }
        return result.shown;
    };
    if (!zrk_test::waitWithin(clock, look, kShowWithin, std::chrono::milliseconds(100)))
        result.failure = clock.notWithin(seconds(kShowWithin));
    return result;
}

}  // namespace vis_test
