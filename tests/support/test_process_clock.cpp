// The clock of watched processes against children whose share of a processor
// the test sets: each is pinned to one core, beside a crowd of spinning
// children on that core or alone.
#include "tests/support/process_clock.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <optional>
#include <thread>
#include <vector>

namespace {

// A child pinned to `core` that spins, or rests until killed.
pid_t pinnedChild(int core, bool spins) {
    const pid_t pid = fork();
    if (pid == 0) {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(core, &one);
        if (sched_setaffinity(0, sizeof one, &one) != 0) _exit(1);
        for (;;)
            if (!spins) pause();
    }
    return pid;
}

// The children's core, the last this thread may use; the thread itself keeps
// to the others meanwhile, so that the spinners there delay the children
// alone, not the thread that reads the clock (whose delays count too).
class ChildrenCore {
public:
    ChildrenCore() {
        sched_getaffinity(0, sizeof allowed_, &allowed_);
        for (int core = 0; core < CPU_SETSIZE; ++core)
            if (CPU_ISSET(core, &allowed_)) core_ = core;
        cpu_set_t others = allowed_;
        CPU_CLR(core_, &others);
        apart_ = CPU_COUNT(&others) > 0 && sched_setaffinity(0, sizeof others, &others) == 0;
    }
    ~ChildrenCore() { sched_setaffinity(0, sizeof allowed_, &allowed_); }
    int core() const { return core_; }
    bool apart() const { return apart_; }

private:
    cpu_set_t allowed_;
    int core_ = 0;
    bool apart_ = false;
};

// Seconds this thread has waited for a processor (its schedstat's second
// field): the clock watches this process too, so a machine that delays the
// thread reading it slows the clock by as much.
double waitedByThisThread() {
    std::FILE* file = std::fopen("/proc/thread-self/schedstat", "r");
    unsigned long long ran = 0, queued = 0;
    if (file != nullptr) {
        if (std::fscanf(file, "%llu %llu", &ran, &queued) != 2) queued = 0;
        std::fclose(file);
    }
    return static_cast<double>(queued) / 1e9;
}

// Seconds the process has run on a processor (its schedstat's first field);
// none before it begins.
double ranSeconds(pid_t pid) {
    unsigned long long ran = 0;
    if (std::FILE* file = std::fopen(("/proc/" + std::to_string(pid) + "/schedstat").c_str(), "r")) {
        if (std::fscanf(file, "%llu", &ran) != 1) ran = 0;
        std::fclose(file);
    }
    return static_cast<double>(ran) / 1e9;
}

struct ShareCase {
    const char* name;
    int crowd;          // spinning children beside the watched one on its core
    bool watchedSpins;  // else it rests, never kept from a processor
    bool asDescendant;  // found as this process's child, not named
    bool clockFirst;    // the clock made before the children began (found as they begin)
};

// One look at the clock over about two seconds of the wall.
struct Reading {
    double seconds = 0;   // the clock's
    double wall = 0;      // from before the clock's own, however long making it took
    double ownDelay = 0;  // this thread's waits for a processor, a share of the wall
    double share = 1.0;   // of the wall the counted spinners ran, the least of them
    bool pinned = true;   // every child took its core
};

Reading readBeside(const ShareCase& c, int core) {
    Reading reading;
    auto began = std::chrono::steady_clock::now();
    double waitedBefore = waitedByThisThread();
    std::optional<zrk_test::ProcessClock> early;
    if (c.clockFirst) early = zrk_test::ProcessClock::withDescendants();
    const pid_t watched = pinnedChild(core, c.watchedSpins);
    std::vector<pid_t> children{watched};
    for (int i = 0; i < c.crowd; ++i) children.push_back(pinnedChild(core, true));
    std::vector<double> ranBefore(children.size(), 0.0);
    if (!early) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));  // each pinned itself
        began = std::chrono::steady_clock::now();
        waitedBefore = waitedByThisThread();
        for (size_t i = 0; i < children.size(); ++i) ranBefore[i] = ranSeconds(children[i]);
    }
    zrk_test::ProcessClock clock = early            ? *early
                                   : c.asDescendant ? zrk_test::ProcessClock::withDescendants()
                                                    : zrk_test::ProcessClock({watched});
    // Read as a wait does: often, over a few of its windows (a thread's
    // delay counts once its wait ends, so a window may miss the last).
    while (std::chrono::steady_clock::now() - began < std::chrono::seconds(2)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        reading.seconds = clock.seconds();
    }
    reading.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    reading.ownDelay = (waitedByThisThread() - waitedBefore) / reading.wall;
    if (c.watchedSpins)
        for (size_t i = 0; i < (c.asDescendant ? children.size() : 1); ++i)
            reading.share = std::min(reading.share, (ranSeconds(children[i]) - ranBefore[i]) / reading.wall);
    for (const pid_t child : children) {
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        reading.pinned = reading.pinned && WIFSIGNALED(status);  // one that could not pin ended itself
    }
    return reading;
}

TEST(ProcessClock, RunsAtTheShareTheWatchedProcessGot) {
    // Resting: the wall's rate. Beside 3 spinners: the share of the wall
    // the spinner ran, about a quarter, whether named or found among the
    // children (the spinners, children too, count only when the clock
    // looks for children: then the least share of them). The share is read
    // off what each ran, not assumed: a machine that stalls the core keeps
    // time running for the one it was running; a crowd that left the
    // watched most of its core is read again.
    const ShareCase cases[] = {
        {"resting", 3, false, false, false},
        {"crowded", 3, true, false, false},
        {"crowded, found as a child", 3, true, true, false},
        // A command the watched program runs: its delays count from its start.
        {"crowded, a child begun after the clock", 3, true, true, true},
    };
    // Around the share, or above the clock's first window (its first
    // second), which runs at the wall's rate; never past the wall's.
    constexpr double kFirstWindow = 1.0, kBelow = 0.2, kAbove = 0.15, kWall = 1.05;
    constexpr double kCrowded = 0.5;
    constexpr int kAttempts = 5;
    const ChildrenCore placement;
    if (!placement.apart()) GTEST_SKIP() << "needs two cores: one for the children, one for this thread";
    for (const ShareCase& c : cases) {
        SCOPED_TRACE(c.name);
        Reading r = readBeside(c, placement.core());
        for (int attempt = 1; c.watchedSpins && r.share >= kCrowded && attempt < kAttempts; ++attempt)
            r = readBeside(c, placement.core());
        ASSERT_TRUE(r.pinned) << "a child could not take core " << placement.core();
        if (c.watchedSpins)
            EXPECT_LT(r.share, kCrowded)
                << "the crowd left the watched most of its core " << kAttempts << " times";
        // What the machine kept from this thread the clock may lose too.
        EXPECT_GE(r.seconds / r.wall, r.share - kBelow - r.ownDelay)
            << "the watched ran " << r.share << " of the wall; this thread waited for " << r.ownDelay;
        EXPECT_LE(r.seconds / r.wall, std::min(std::max(kFirstWindow / r.wall, r.share) + kAbove, kWall))
            << "the watched ran " << r.share << " of the wall";
    }
}

TEST(ProcessClock, AnEndedProcessLeavesTheClockRunning) {
    const pid_t gone = fork();
    if (gone == 0) _exit(0);
    waitpid(gone, nullptr, 0);
    zrk_test::ProcessClock clock({gone});
    EXPECT_TRUE(zrk_test::waitWithin(
        clock, [&] { return clock.seconds() > 1.2; }, std::chrono::milliseconds(5000)));
}

TEST(ReadableWithin, SeesInputAndTheEndButWaitsOutSilence) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    EXPECT_FALSE(zrk_test::readableWithin(ends[0], std::chrono::milliseconds(50))) << "nothing was written";
    ASSERT_EQ(write(ends[1], "x", 1), 1);
    EXPECT_TRUE(zrk_test::readableWithin(ends[0], std::chrono::milliseconds(50))) << "a byte waits";
    char byte;
    ASSERT_EQ(read(ends[0], &byte, 1), 1);
    close(ends[1]);
    EXPECT_TRUE(zrk_test::readableWithin(ends[0], std::chrono::milliseconds(50))) << "the writer is gone";
    close(ends[0]);
}

TEST(EndAfterDeathTest, EndsAHungProcessWithItsMessageAndSparesOneThatEnds) {
    EXPECT_EXIT(
        {
            zrk_test::endAfter(std::chrono::milliseconds(100), "the step hung");
            // Far past the guard's time; a guard that never fires ends here.
            std::this_thread::sleep_for(std::chrono::seconds(30));
            std::_Exit(3);
        },
        testing::ExitedWithCode(1), "^the step hung: not within 0.1 s");
    EXPECT_EXIT(
        {
            zrk_test::endAfter(std::chrono::seconds(30), "the step hung");
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
