// The clock a test's waits are read on, and the wait that reads it.
//
// A loaded machine stretches what the threads a test waits for do, so a
// wall-clock limit fails code that did nothing wrong. ProcessClock runs as
// the wall clock less the share the most delayed thread of this process spent
// runnable but waiting for a processor, measured over windows of a second or
// more (so however often it is read) and never slower than 1/20 of the
// wall's (so every wait ends): a busy machine slows it as much as it slows
// the threads, while a thread that is stuck, or waits for nothing that comes,
// sees it run as fast as the wall's. Within a window it runs at the rate of
// the last one. It may watch other processes beside this one (a server the
// test started), whose threads count as this process's own, and the
// processes this one starts, found anew each window (a command the code
// under test runs, and those it runs), each counted from its start.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace zrk_test {

class ProcessClock {
public:
    // Over this process and `others`.
    explicit ProcessClock(std::vector<pid_t> others = {});
    // Over this process and every process it has started and they start.
    static ProcessClock withDescendants();
    // Seconds of the watched processes' time since the clock was made.
    double seconds();
    // Why a wait of `within` seconds on this clock was not met: how long it
    // took of the wall clock, and for how much of that the machine gave the
    // processes less than the clock's floor.
    std::string notWithin(double within) const;

private:
    // The watched processes now: pids_, and the descendants when asked.
    std::vector<pid_t> watched() const;

    std::vector<pid_t> pids_;
    bool descendants_ = false;
    std::chrono::steady_clock::time_point made_;
    std::chrono::steady_clock::time_point wall_;  // the window's start
    std::map<long, uint64_t> waited_;             // thread id -> nanoseconds it waited for a processor
    double seconds_ = 0;                          // at the window's start
    double rate_ = 1;                             // of the last window
    double given_ = 0;                            // the last reading
    double starvedWall_ = 0;                      // wall seconds of windows that ran at the floor
};

// Waits until done() holds, asking again every `every`; false once `within`
// of this process's time has passed without it.
bool waitWithin(const std::function<bool()>& done, std::chrono::milliseconds within,
                std::chrono::microseconds every = std::chrono::milliseconds(1));
// As waitWithin, on the caller's clock (one that also watches other
// processes), its time counted from this call.
bool waitWithin(ProcessClock& clock, const std::function<bool()>& done, std::chrono::milliseconds within,
                std::chrono::microseconds every = std::chrono::milliseconds(1));

// As waitWithin, for a wait whose failure would leave other threads waiting
// for ever (a simulation, a join): one never met ends the test program with
// `what`.
void awaitOrEnd(const std::function<bool()>& done, std::chrono::milliseconds within, const char* what,
                std::chrono::microseconds every = std::chrono::milliseconds(1));

// Whether `fd` has input (or its end) within `within` of this process's
// time.
bool readableWithin(int fd, std::chrono::milliseconds within);

// Ends the process with `what` once `within` of its time has passed, from a
// thread of its own: the guard of a process that might hang rather than end.
void endAfter(std::chrono::milliseconds within, const char* what);

}  // namespace zrk_test
