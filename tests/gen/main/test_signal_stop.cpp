// Interrupting the program: the first SIGINT, SIGTERM or SIGHUP shuts the run
// down; a repeat within a second is the same stop, a later SIGINT or SIGTERM
// ends the process, a SIGHUP never does; an ignored stop signal stays ignored;
// SIGPIPE and SIGXFSZ never end the process.
#include "gen/signal_stop.h"
#include "tests/support/process_clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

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

// Each test starts from the default actions, whatever the test program was
// started with or the tests before left.
void start_from_default_actions() {
    for (int number : {SIGINT, SIGTERM, SIGHUP}) std::signal(number, SIG_DFL);
}

TEST(SignalStop, FirstSignalAsksForShutdownAndIsKept) {
    for (int number : {SIGINT, SIGTERM, SIGHUP}) {
        start_from_default_actions();
        CountingController controller;
        const rvx::signal_stop interrupts(controller);
        EXPECT_EQ(interrupts.received(), 0);
        ASSERT_EQ(std::raise(number), 0);
        EXPECT_TRUE(controller.awaits_shutdown()) << number;
        EXPECT_EQ(interrupts.received(), number);
        ASSERT_EQ(std::raise(SIGPIPE), 0);  // ignored
        ASSERT_EQ(std::raise(SIGXFSZ), 0);  // ignored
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
    start_from_default_actions();
    CountingController controller;
    const rvx::signal_stop interrupts(controller);
    for (int number : {SIGHUP, SIGHUP, SIGTERM, SIGINT}) ASSERT_EQ(std::raise(number), 0);
    EXPECT_TRUE(controller.awaits_shutdown());
    EXPECT_EQ(interrupts.received(), SIGHUP);
    EXPECT_EQ(controller.shutdowns.load(), 1);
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
                const rvx::signal_stop interrupts(controller);
                std::raise(c.first);
                std::this_thread::sleep_for(kAfterTheGrace);
                std::raise(c.second);
                std::raise(SIGKILL);
            },
            ::testing::KilledBySignal(c.ends ? c.second : SIGKILL), "")
            << c.first << " then " << c.second;
    }
}

TEST(SignalStop, InheritedActionsReturnAfterwards) {
    EXPECT_EXIT(
        {
            start_from_default_actions();
            CountingController controller;
            { const rvx::signal_stop interrupts(controller); }
            std::raise(SIGINT);
            std::_Exit(0);
        },
        ::testing::KilledBySignal(SIGINT), "");
    EXPECT_EXIT(
        {
            start_from_default_actions();
            std::signal(SIGTERM, [](int) { std::_Exit(7); });
            CountingController controller;
            { const rvx::signal_stop interrupts(controller); }
            std::raise(SIGTERM);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(7), "");
}

TEST(SignalStop, AfterAStopARepeatIsTheSameStopUntilTheProcessEnds) {
    EXPECT_EXIT(
        {
            start_from_default_actions();
            CountingController controller;
            {
                const rvx::signal_stop interrupts(controller);
                std::raise(SIGHUP);
            }
            std::raise(SIGHUP);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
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
                {
                    const rvx::signal_stop interrupts(controller);
                    if (handled(number) || !handled(SIGTERM)) std::_Exit(1);
                    std::raise(number);
                    if (interrupts.received() != 0) std::_Exit(2);
                }
                std::raise(number);
                std::_Exit(0);
            },
            ::testing::ExitedWithCode(0), "")
            << number;
    }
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
