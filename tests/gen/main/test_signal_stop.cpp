// Interrupting the program: the first SIGINT, SIGTERM or SIGHUP shuts the run
// down; a repeat within a second is the same stop, a later SIGINT or SIGTERM
// ends the process, a SIGHUP never does; an ignored stop signal stays ignored;
// SIGPIPE and SIGXFSZ never end the process.
#include "gen/signal_stop.h"
#include "tests/support/process_clock.h"

#include "runtime/process_exit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

#include <unistd.h>

namespace {

// Counts shutdown requests; nothing else is called.
class CountingController : public rvx::rvx_simcontrol_if {
public:
    std::atomic<int> shutdowns{0};

    loom::v1_scheduler::SchedulerInterfaceForComponents* get_scheduler_mapping() override { return nullptr; }
    rvx::rvx_report_handler_if* get_report_handler() override { return nullptr; }
    void run() override {}
    void stop() override {}
    bool status() override { return true; }
    void stop_acknowledge(loom::v1_scheduler::SchedulerRunnable*) override {}
    void notify_debuggable_all() override {}
    void signal_stop_wait() override {}
    void process_idle() override {}
    void shutdown() override { ++shutdowns; }
    void add_callback(rvx::rvx_simcallback_if*) override {}
    void remove_callback(rvx::rvx_simcallback_if*) override {}

    // Whether shutdown was asked for within a few seconds of the process's
    // time.
    bool awaits_shutdown() const {
        return zrk_test::waitWithin([this] { return shutdowns.load() != 0; }, std::chrono::seconds(5),
                                    std::chrono::milliseconds(10));
    }
};

// The program makes one and keeps it until the process ends: each test makes
// its own in a process of its own (a death test), which it ends.
const rvx::signal_stop& installed(CountingController& controller) {
    return *new rvx::signal_stop(controller);
}

// Each test starts from the default actions, whatever the test program was
// started with or the tests before left.
void start_from_default_actions() {
    for (int number : {SIGINT, SIGTERM, SIGHUP}) std::signal(number, SIG_DFL);
}

// Each case runs in a process of its own, which keeps its object to the end.
TEST(SignalStop, FirstSignalAsksForShutdownAndIsKept) {
    for (int number : {SIGINT, SIGTERM, SIGHUP}) {
        EXPECT_EXIT(
            {
                start_from_default_actions();
                CountingController controller;
                const rvx::signal_stop& interrupts = installed(controller);
                if (interrupts.received() != 0) std::_Exit(1);
                std::raise(number);
                if (!controller.awaits_shutdown() || interrupts.received() != number) std::_Exit(2);
                std::raise(SIGPIPE);  // caught, does nothing
                std::raise(SIGXFSZ);  // caught, does nothing
                std::_Exit(0);
            },
            ::testing::ExitedWithCode(0), "")
            << number;
    }
}

// Longer than the grace in which a repeat is the same stop.
constexpr std::chrono::milliseconds kAfterTheGrace{1200};

bool handled(int number) {
    struct sigaction action {};
    sigaction(number, nullptr, &action);
    return action.sa_handler != SIG_DFL && action.sa_handler != SIG_IGN;
}

TEST(SignalStop, RepeatsWithinTheGraceAreTheSameStop) {
    EXPECT_EXIT(
        {
            start_from_default_actions();
            CountingController controller;
            const rvx::signal_stop& interrupts = installed(controller);
            for (int number : {SIGHUP, SIGHUP, SIGTERM, SIGINT}) std::raise(number);
            if (!controller.awaits_shutdown() || interrupts.received() != SIGHUP) std::_Exit(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            std::_Exit(controller.shutdowns.load() == 1 ? 0 : 2);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(SignalStop, OnlyADeliberateSigintOrSigtermAfterTheGraceEndsTheProcessAtOnce) {
    struct Case {
        int first, second;
        bool ends;
    };
    for (const Case& c : {Case{SIGINT, SIGINT, true}, Case{SIGHUP, SIGTERM, true},
                          Case{SIGTERM, SIGHUP, false}, Case{SIGHUP, SIGHUP, false}}) {
        EXPECT_EXIT(
            {
                start_from_default_actions();
                CountingController controller;
                installed(controller);
                std::raise(c.first);
                std::this_thread::sleep_for(kAfterTheGrace);
                std::raise(c.second);
                std::raise(SIGKILL);
            },
            ::testing::KilledBySignal(c.ends ? c.second : SIGKILL), "")
            << c.first << " then " << c.second;
    }
}

// `nohup` ignores SIGHUP, a shell ignores SIGINT in a background job: the
// signal stays ignored, also afterwards, and the other stop signals work.
TEST(SignalStop, ASignalIgnoredAtTheStartStaysIgnored) {
    for (int number : {SIGHUP, SIGINT}) {
        EXPECT_EXIT(
            {
                start_from_default_actions();
                std::signal(number, SIG_IGN);
                CountingController controller;
                const rvx::signal_stop& interrupts = installed(controller);
                if (handled(number) || !handled(SIGTERM)) std::_Exit(1);
                std::raise(number);
                if (interrupts.received() != 0) std::_Exit(2);
                std::_Exit(0);
            },
            ::testing::ExitedWithCode(0), "")
            << number;
    }
}

// An exit step that waits for what never comes, using no processor time.
void waitForEver() {
    for (;;) pause();
}

// A stop that comes while the process ends, or before it begins to, bounds
// the exit steps: one that stops working is left, the process ends with one
// line naming it and the signal's status. One that works is let finish.
TEST(SignalStop, AStopBoundsAnEndingThatStopsWorking) {
    for (const bool stopBefore : {false, true}) {
        EXPECT_EXIT(
            {
                start_from_default_actions();
                CountingController controller;
                installed(controller);
                addExitStep(waitForEver, "the step that waits");
                addExitStep([] { std::raise(SIGTERM); }, "the step that stops");
                if (stopBefore) {
                    std::raise(SIGTERM);
                    if (!controller.awaits_shutdown()) std::_Exit(3);
                }
                exitProcess(0);
            },
            ::testing::ExitedWithCode(128 + SIGTERM),
            "^error: interrupted while ending: the step that waits made no progress after the stop and was "
            "left "
            "unfinished\n$")
            << stopBefore;
    }
    EXPECT_EXIT(
        {
            start_from_default_actions();
            CountingController controller;
            installed(controller);
            addExitStep(
                [] {
                    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
                    while (std::chrono::steady_clock::now() < end) {
                    }
                },
                "the step that works");
            addExitStep([] { std::raise(SIGINT); }, "the step that stops");
            exitProcess(0);
        },
        ::testing::ExitedWithCode(128 + SIGINT), "^$");
}

TEST(SignalStop, ExitCodeIs128PlusTheSignalOnlyWhenNothingElseSetOne) {
    struct Case {
        int exit_code, signal_number, expected;
    };
    for (const Case& c : {Case{0, 0, 0}, Case{0, SIGINT, 130}, Case{0, SIGTERM, 143}, Case{1, SIGINT, 1},
                          Case{44, SIGTERM, 44}, Case{3, 0, 3}})
        EXPECT_EQ(rvx::exit_code_after_signal(c.exit_code, c.signal_number), c.expected)
            << c.exit_code << " " << c.signal_number;
}

}  // namespace
