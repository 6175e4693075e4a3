// A host thread that keeps using an object of static storage duration, as
// the program's host threads (GUI poller, debug server, terminals) keep using
// SystemC's and the libraries' state. An ending that runs static destructors
// while the thread runs destroys the object under it: the object's
// destructor waits (up to ten seconds of the process's time) for the thread
// to notice, and the thread then aborts the process with "host thread used
// torn-down state". An ending that tears nothing down keeps its own status.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "tests/support/process_clock.h"

namespace zrk_test {

namespace teardown_detail {

inline std::atomic<bool> g_destroyed{false};
inline std::atomic<bool> g_noticed{false};

struct UsedState {
    ~UsedState() {
        g_destroyed = true;
        // Up to 10 s of the process's time for the witness to notice.
        ProcessClock clock;
        while (!g_noticed && clock.seconds() < 10) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
};

}  // namespace teardown_detail

// Starts the thread; call it in the process that is to end, before ending it.
inline void startTeardownWitness() {
    using namespace teardown_detail;
    // Constructed now, so destroyed first among the static objects.
    static UsedState state;
    static_cast<void>(state);
    std::thread([] {
        for (;;) {
            if (g_destroyed) {
                g_noticed = true;
                std::fputs("host thread used torn-down state\n", stderr);
                std::abort();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }).detach();
}

}  // namespace zrk_test
