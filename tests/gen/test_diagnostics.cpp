// Diagnostic reports chosen by RVX_XSM_VERBOSE, and the controller's reports
// around a shutdown while stopped.
#include "gen/rvx_report_handler.h"
#include "gen/rvx_simcontroller.h"
#include "rvx/rvx_layer.h"
#include "sc_test_support.h"
#include "tests/support/sc_harness.h"
#include "tests/support/process_clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace rvx_test;
using zrk_test::runUntilStopped;
using zrk_test::scheduler;

// Guards g_messages: the last test runs a second thread beside the simulation while reports are
// being captured.
std::mutex g_lock;
std::vector<std::string> g_messages;

// Joins type and message as "type: message", the form the tests search for, such as
// "rvx_simcontroller: running".
void captureReport(const sc_core::sc_report& report, const sc_core::sc_actions&) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_messages.push_back(std::string(report.get_msg_type()) + ": " + report.get_msg());
}

// Matches substrings and returns copies in the order of arrival, so a caller can compare positions
// without holding the lock.
std::vector<std::string> messages_containing(const std::string& text) {
    std::lock_guard<std::mutex> lock(g_lock);
    std::vector<std::string> found;
    std::copy_if(g_messages.begin(), g_messages.end(), std::back_inserter(found),
                 [&](const std::string& m) { return m.find(text) != std::string::npos; });
    return found;
}

// The verbosity must be in the environment before the first getReportHandler() call, because the
// handler reads it once. set_handler() comes last so that captureReport is the handler left in
// place.
void capture_everything() {
    setenv("GLW_RVX_VERBOSITY_LEVEL", "500", 1);
    rvx::getReportHandler();
    sc_core::sc_report_handler::set_handler(captureReport);
}

TEST(SchedulerDiagnostics, ThreadCategoryOnly) {
    setenv("RVX_XSM_VERBOSE", "0x20", 1);
    capture_everything();
    rvx::scheduler_mapping& m = scheduler();
    FunctionRunnable body([] {});
    FunctionTimerCallback callback([] { return 0; });
    // The caller owns what createThread() returns. Deleting it unstarted is what must produce the
    // single remove_thread() report expected below.
    delete m.createThread("t", &body);
    delete m.createTimer("tm", &callback);
    EXPECT_EQ(messages_containing("createThread(name=t, runnable=test runnable)").size(), 1u);
    EXPECT_TRUE(messages_containing("createTimer(").empty());
    EXPECT_EQ(messages_containing("rvx::scheduler_mapping: remove_thread()").size(), 1u);
}

TEST(SchedulerDiagnostics, OneMeansEveryCategory) {
    setenv("RVX_XSM_VERBOSE", "1", 1);
    capture_everything();
    rvx::scheduler_mapping& m = scheduler();
    FunctionTimerCallback callback([] { return 0; });
    delete m.createTimer("tm", &callback);
    EXPECT_EQ(messages_containing("scheduler_mapping(): enabled verbose messages (flags 0x0001)").size(), 1u);
    EXPECT_EQ(messages_containing("createTimer(name=tm)").size(), 1u);
    EXPECT_EQ(messages_containing("sc_core::sc_spawn(method_proc, stack_size=131072)").size(), 1u);
}

TEST(SchedulerDiagnostics, ShutdownWhileStoppedReportsRunningThenShutdown) {
    unsetenv("RVX_XSM_VERBOSE");
    capture_everything();
    rvx::rvx_simcontroller* controller = rvx::rvx_simcontroller::instance();
    rvx::scheduler_mapping& m = scheduler();
    FunctionTimerCallback beat([] { return uint64_t{1000}; });
    // Declared after beat, so the timer is destroyed before the callback it points to.
    std::unique_ptr<Timer> timer(m.createTimer("beat", &beat));
    timer->set(1000);
    std::thread debugger([&] {
        controller->stop();
        // shutdown() must arrive while the controller is stopped, so this thread waits for
        // kStopped first. The main thread is inside runUntilStopped() meanwhile.
        zrk_test::awaitOrEnd([&] { return controller->state() == rvx::rvx_simcontroller::kStopped; },
                             std::chrono::seconds(60), "the simulation never stopped");
        controller->shutdown();
    });
    runUntilStopped();
    // Joined before the messages are read, so nothing the debugger thread reports can be missed.
    debugger.join();
    std::vector<std::string> ours = messages_containing("rvx_simcontroller: ");
    // Gives the index of an exact message, or ours.size() if it is absent. The last check below
    // proves that "shutdown" is present, and the two before it then prove the same for "running"
    // and "debuggable".
    auto position = [&](const std::string& text) {
        return std::find(ours.begin(), ours.end(), "rvx_simcontroller: " + text) - ours.begin();
    };
    EXPECT_LT(position("debuggable"), position("running"));
    EXPECT_LT(position("running"), position("shutdown"));
    EXPECT_LT(position("shutdown"), static_cast<long>(ours.size()));
}

}  // namespace
