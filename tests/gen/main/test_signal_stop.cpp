// Interrupting the program: the first SIGINT, SIGTERM or SIGHUP shuts the run down,
// a second ends the process, SIGPIPE and SIGXFSZ never do.
#include "gen/signal_stop.h"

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

    // Whether shutdown was asked for within a few seconds.
    bool awaits_shutdown() const {
        for (int i = 0; i < 500 && shutdowns.load() == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return shutdowns.load() != 0;
    }
};

TEST(SignalStop, FirstSignalAsksForShutdownAndIsKept) {
    for (int number : {SIGINT, SIGTERM, SIGHUP}) {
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

TEST(SignalStop, SecondSignalEndsTheProcessAtOnce) {
    EXPECT_EXIT(
        {
            CountingController controller;
            const rvx::signal_stop interrupts(controller);
            std::raise(SIGINT);
            std::raise(SIGTERM);
            std::_Exit(0);
        },
        ::testing::KilledBySignal(SIGTERM), "");
}

TEST(SignalStop, DefaultActionsReturnAfterwards) {
    EXPECT_EXIT(
        {
            CountingController controller;
            { const rvx::signal_stop interrupts(controller); }
            std::raise(SIGINT);
            std::_Exit(0);
        },
        ::testing::KilledBySignal(SIGINT), "");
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
