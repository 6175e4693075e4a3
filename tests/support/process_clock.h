// The clock a test's waits are read on, and the wait that reads it.
//
// A loaded machine stretches what the threads a test waits for do, so a
// wall-clock limit fails code that did nothing wrong. ProcessClock runs as
// the wall clock less the time the most delayed thread of this process spent
// runnable but waiting for a processor: a busy machine slows it as much as it
// slows the threads, while a thread that is stuck, or waits for nothing that
// comes, sees it run as fast as the wall's.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>

namespace zrk_test {

class ProcessClock {
public:
    ProcessClock();
    // Seconds of this process's time since the clock was made.
    double seconds();

private:
    std::chrono::steady_clock::time_point wall_;
    std::map<long, uint64_t> waited_;  // thread id -> nanoseconds it waited for a processor
    double seconds_ = 0;
};

// Waits until done() holds, asking again every `every`; false once `within`
// of this process's time has passed without it.
bool waitWithin(const std::function<bool()>& done, std::chrono::milliseconds within,
                std::chrono::microseconds every = std::chrono::milliseconds(1));

// As waitWithin, for a wait whose failure would leave other threads waiting
// for ever (a simulation, a join): one never met ends the test program with
// `what`.
void awaitOrEnd(const std::function<bool()>& done, std::chrono::milliseconds within, const char* what,
                std::chrono::microseconds every = std::chrono::milliseconds(1));

}  // namespace zrk_test
