#include "tests/support/process_clock.h"

#include <dirent.h>
#include <poll.h>
#include <unistd.h>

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

// Nanoseconds each thread of the processes has waited for a processor (the
// second field of its schedstat); a process that has ended has none.
std::map<long, uint64_t> waitedByThread(const std::vector<pid_t>& pids) {
    std::map<long, uint64_t> waited;
    for (const pid_t pid : pids) {
        const std::string taskDir = "/proc/" + std::to_string(pid) + "/task/";
        DIR* tasks = ::opendir(taskDir.c_str());
        if (tasks == nullptr) continue;
        while (const dirent* entry = ::readdir(tasks)) {
            if (entry->d_name[0] == '.') continue;
            const std::string path = taskDir + entry->d_name + "/schedstat";
            if (std::FILE* file = std::fopen(path.c_str(), "r")) {
                unsigned long long ran = 0, queued = 0;
                if (std::fscanf(file, "%llu %llu", &ran, &queued) == 2)
                    waited[std::strtol(entry->d_name, nullptr, 10)] = queued;
                std::fclose(file);
            }
        }
        ::closedir(tasks);
    }
    return waited;
}

// The processes `pid` started, and theirs (each thread's children file).
void addDescendants(pid_t pid, std::vector<pid_t>& into) {
    const std::string taskDir = "/proc/" + std::to_string(pid) + "/task/";
    DIR* tasks = ::opendir(taskDir.c_str());
    if (tasks == nullptr) return;
    while (const dirent* entry = ::readdir(tasks)) {
        if (entry->d_name[0] == '.') continue;
        std::FILE* file = std::fopen((taskDir + entry->d_name + "/children").c_str(), "r");
        if (file == nullptr) continue;
        int child = 0;
        while (std::fscanf(file, "%d", &child) == 1) {
            into.push_back(child);
            addDescendants(child, into);
        }
        std::fclose(file);
    }
    ::closedir(tasks);
}

}  // namespace

ProcessClock ProcessClock::withDescendants() {
    ProcessClock clock;
    clock.descendants_ = true;
    clock.waited_ = waitedByThread(clock.watched());
    return clock;
}

std::vector<pid_t> ProcessClock::watched() const {
    std::vector<pid_t> pids = pids_;
    if (descendants_) addDescendants(::getpid(), pids);
    return pids;
}

ProcessClock::ProcessClock(std::vector<pid_t> others)
    : pids_(std::move(others)), made_(std::chrono::steady_clock::now()), wall_(made_) {
    pids_.push_back(::getpid());
    waited_ = waitedByThread(pids_);
}

double ProcessClock::seconds() {
    const auto wall = std::chrono::steady_clock::now();
    double span = std::chrono::duration<double>(wall - wall_).count();
    if (wall - wall_ >= kWindow) {
        std::map<long, uint64_t> waited = waitedByThread(watched());
        // A thread seen for the first time began within the window (every
        // watched one was read at its start): it counts from its beginning.
        uint64_t delayed = 0;
        for (const auto& [thread, nanoseconds] : waited) {
            const auto before = waited_.find(thread);
            delayed = std::max(delayed, nanoseconds - (before != waited_.end() ? before->second : 0));
        }
        const double share = 1.0 - static_cast<double>(delayed) / 1e9 / span;
        if (share < kFloor) starvedWall_ += span;
        rate_ = std::clamp(share, kFloor, 1.0);
        seconds_ += span * rate_;
        wall_ = wall;
        waited_ = std::move(waited);
        span = 0;
    }
    given_ = std::max(given_, seconds_ + span * rate_);
    return given_;
}

std::string ProcessClock::notWithin(double within) const {
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - made_).count();
    char note[200];
    std::snprintf(note, sizeof note, "not within %.1f s of the processes' time (%.1f s of the wall clock",
                  within, wall);
    std::string text = note;
    if (starvedWall_ > 0) {
        std::snprintf(note, sizeof note,
                      "; for %.1f s of it the machine gave them less than %.0f%% of a processor",
                      starvedWall_, kFloor * 100);
        text += note;
    }
    return text + ")";
}

bool waitWithin(const std::function<bool()>& done, std::chrono::milliseconds within,
                std::chrono::microseconds every) {
    ProcessClock clock;
    return waitWithin(clock, done, within, every);
}

bool waitWithin(ProcessClock& clock, const std::function<bool()>& done, std::chrono::milliseconds within,
                std::chrono::microseconds every) {
    const double limit = clock.seconds() + std::chrono::duration<double>(within).count();
    while (!done()) {
        if (clock.seconds() > limit) return done();
        std::this_thread::sleep_for(every);
    }
    return true;
}

void awaitOrEnd(const std::function<bool()>& done, std::chrono::milliseconds within, const char* what,
                std::chrono::microseconds every) {
    ProcessClock clock;
    if (waitWithin(clock, done, within, every)) return;
    std::fprintf(stderr, "%s: %s\n", what,
                 clock.notWithin(std::chrono::duration<double>(within).count()).c_str());
    std::_Exit(1);
}

bool readableWithin(int fd, std::chrono::milliseconds within) {
    pollfd ready{fd, POLLIN, 0};
    return waitWithin([&] { return ::poll(&ready, 1, 0) == 1; }, within);
}

void endAfter(std::chrono::milliseconds within, const char* what) {
    std::thread([within, what] {
        awaitOrEnd([] { return false; }, within, what, std::chrono::milliseconds(10));
    }).detach();
}

}  // namespace zrk_test
