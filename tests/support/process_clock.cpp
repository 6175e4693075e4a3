#include "tests/support/process_clock.h"

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace zrk_test {
namespace {

// Each thread's delay is measured over windows at least this long: over a
// short one the most delayed of many runnable threads is nearly always one
// that waited throughout, and a clock read often would all but stop.
constexpr auto kWindow = std::chrono::seconds(1);
// The clock never runs slower than this share of the wall's, so every wait
// ends in bounded wall time.
constexpr double kFloor = 1.0 / 20;

// Nanoseconds each thread of this process has waited for a processor
// (the second field of its schedstat).
std::map<long, uint64_t> waitedByThread() {
    std::map<long, uint64_t> waited;
    DIR* tasks = ::opendir("/proc/self/task");
    if (tasks == nullptr) return waited;
    while (const dirent* entry = ::readdir(tasks)) {
        if (entry->d_name[0] == '.') continue;
        const std::string path = std::string("/proc/self/task/") + entry->d_name + "/schedstat";
        if (std::FILE* file = std::fopen(path.c_str(), "r")) {
            unsigned long long ran = 0, queued = 0;
            if (std::fscanf(file, "%llu %llu", &ran, &queued) == 2)
                waited[std::strtol(entry->d_name, nullptr, 10)] = queued;
            std::fclose(file);
        }
    }
    ::closedir(tasks);
    return waited;
}

}  // namespace

ProcessClock::ProcessClock() : wall_(std::chrono::steady_clock::now()), waited_(waitedByThread()) {}

double ProcessClock::seconds() {
    const auto wall = std::chrono::steady_clock::now();
    double span = std::chrono::duration<double>(wall - wall_).count();
    if (wall - wall_ >= kWindow) {
        std::map<long, uint64_t> waited = waitedByThread();
        uint64_t delayed = 0;  // a thread seen for the first time counts from now
        for (const auto& [thread, nanoseconds] : waited) {
            const auto before = waited_.find(thread);
            if (before != waited_.end()) delayed = std::max(delayed, nanoseconds - before->second);
        }
        rate_ = std::clamp(1.0 - static_cast<double>(delayed) / 1e9 / span, kFloor, 1.0);
        seconds_ += span * rate_;
        wall_ = wall;
        waited_ = std::move(waited);
        span = 0;
    }
    given_ = std::max(given_, seconds_ + span * rate_);
    return given_;
}

bool waitWithin(const std::function<bool()>& done, std::chrono::milliseconds within,
                std::chrono::microseconds every) {
    ProcessClock clock;
    const double limit = std::chrono::duration<double>(within).count();
    while (!done()) {
        if (clock.seconds() > limit) return done();
        std::this_thread::sleep_for(every);
    }
    return true;
}

void awaitOrEnd(const std::function<bool()>& done, std::chrono::milliseconds within, const char* what,
                std::chrono::microseconds every) {
    if (waitWithin(done, within, every)) return;
    std::fprintf(stderr, "%s: not within %lld s of the process's time\n", what,
                 static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(within).count()));
    std::_Exit(1);
}

}  // namespace zrk_test
