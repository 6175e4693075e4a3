// Each test runs in its own process: the handler reads its environment once.
#include "gen/report_log.h"
#include "gen/rvx_report_handler.h"
#include "rvx/rvx_layer.h"
#include "tests/support/process_clock.h"

#include <gtest/gtest.h>
#include <systemc>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

using rvx::getReportHandler;

// Holds the texts as std::string copies, so they stay valid after the report object is gone.
struct Captured {
    sc_core::sc_severity severity;
    std::string type;
    std::string message;
};

std::vector<Captured>& captured() {
    static std::vector<Captured> reports;
    return reports;
}

// Ignores the actions argument, so a captured report is neither displayed nor thrown from here.
void capture(const sc_core::sc_report& report, const sc_core::sc_actions&) {
    captured().push_back({report.get_severity(), report.get_msg_type(), report.get_msg()});
}

// The handler in synchronous mode, with SystemC's reports captured.
rvx::rvx_report_handler* capturing_handler() {
    // Fetched before set_handler(), so that capture is the handler left in place. The list is then
    // cleared, so a test counts only its own reports.
    rvx::rvx_report_handler* handler = getReportHandler();
    sc_core::sc_report_handler::set_handler(capture);
    captured().clear();
    return handler;
}

// The limit is inclusive: at verbosity 100 a report of level 100 is shown and one of 101 is
// dropped. Plain info() passes at the default SC_MEDIUM but not at 100.
TEST(ReportHandler, InfoFollowsTheVerbosityLevel) {
    auto* handler = capturing_handler();
    EXPECT_EQ(handler->get_verbosity(), sc_core::SC_MEDIUM);
    handler->info("t", "f.cpp", 1, "shown %d", 1);
    handler->set_verbosity(100);
    handler->info("t", "f.cpp", 2, "dropped");
    handler->info_at_verbosity(100, "t", "f.cpp", 3, "shown at %d", 100);
    handler->info_at_verbosity(101, "t", "f.cpp", 4, "dropped");
    ASSERT_EQ(captured().size(), 2u);
    EXPECT_EQ(captured()[0].message, "shown 1");
    EXPECT_EQ(captured()[1].message, "shown at 100");
}

TEST(ReportHandler, SeveritiesAndLongTexts) {
    auto* handler = capturing_handler();
    std::string long_text(2000, 'x');
    // A null file name must be accepted, and 2000 characters must arrive uncut.
    handler->warning("t", nullptr, 0, "%s", long_text.c_str());
    // SystemC's default actions for SC_ERROR include a throw. Setting them to display only lets
    // error() return, so that both reports can be checked.
    sc_core::sc_report_handler::set_actions(sc_core::SC_ERROR, sc_core::SC_DISPLAY);
    handler->error("t", "f.cpp", 5, "bad %s", "thing");
    ASSERT_EQ(captured().size(), 2u);
    EXPECT_EQ(captured()[0].severity, sc_core::SC_WARNING);
    EXPECT_EQ(captured()[0].message, long_text);
    EXPECT_EQ(captured()[1].severity, sc_core::SC_ERROR);
    EXPECT_EQ(captured()[1].message, "bad thing");
}

TEST(ReportHandler, VerbosityFromTheEnvironment) {
    setenv("GLW_RVX_VERBOSITY_LEVEL", "300", 1);
    EXPECT_EQ(getReportHandler()->get_verbosity(), 300);
}

TEST(ReportHandler, DeprecationWarningsCanBeSilenced) {
    setenv("GLW_RVX_DEPRECATION_WARNINGS", "0", 1);
    getReportHandler();
    // set_actions() returns the actions that were in force before, so this call serves to read
    // what the handler had set up for the deprecation type.
    sc_core::sc_actions previous =
        sc_core::sc_report_handler::set_actions(rvx::RVX_ID_GLW_DEPRECATION, sc_core::SC_DISPLAY);
    EXPECT_EQ(previous, sc_core::SC_DO_NOTHING);
}

TEST(ReportHandler, DeprecationWarningsStayByDefault) {
    setenv("GLW_RVX_DEPRECATION_WARNINGS", "1", 1);
    getReportHandler();
    sc_core::sc_actions previous =
        sc_core::sc_report_handler::set_actions(rvx::RVX_ID_GLW_DEPRECATION, sc_core::SC_DISPLAY);
    EXPECT_NE(previous, sc_core::SC_DO_NOTHING);
}

// Each parameter pairs the variable's text, or null to leave it unset, with the expected queue
// size.
class AsyncQueueSize : public ::testing::TestWithParam<std::pair<const char*, size_t>> {};

TEST_P(AsyncQueueSize, ComesFromTheEnvironmentAndIsAtLeastOne) {
    setenv("GLW_RVX_ENABLE_ASYNC_REPORT", "", 1);
    if (GetParam().first) setenv("GLW_RVX_ASYNC_REPORT_MAX_SIZE", GetParam().first, 1);
    getReportHandler();
    EXPECT_EQ(rvx::rvx_report_handler::async_queue_size(), GetParam().second);
}

// Without the variable the size is 4096. Zero and negative numbers are raised to 1, so the queue
// can hold at least one report.
INSTANTIATE_TEST_SUITE_P(Sizes, AsyncQueueSize,
                         ::testing::Values(std::make_pair(nullptr, size_t{4096}),
                                           std::make_pair("0", size_t{1}), std::make_pair("-5", size_t{1}),
                                           std::make_pair("7", size_t{7})));

TEST(AsyncReports, ThrowingReportEndsTheWorkerAndLaterReportsStillAppear) {
    setenv("GLW_RVX_ENABLE_ASYNC_REPORT", "1", 1);
    setenv("GLW_RVX_ASYNC_REPORT_MAX_SIZE", "1", 1);
    auto* handler = getReportHandler();
    // With both actions set, the text must appear in the output and the exception must still reach
    // the caller of error(), although reports are asynchronous.
    sc_core::sc_report_handler::set_actions(sc_core::SC_ERROR, sc_core::SC_DISPLAY | sc_core::SC_THROW);
    testing::internal::CaptureStdout();
    EXPECT_THROW(handler->error("t", "f.cpp", 1, "ends the worker"), sc_core::sc_report);
    // The worker ends after that report and the queue holds one entry: none
    // of these may block, and once it has ended they are shown here.
    for (int i = 0; i < 5; ++i) handler->warning("t", "f.cpp", 2, "after the worker %d", i);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("ends the worker"), std::string::npos);
    // Finding the last of the five warnings shows that the loop was not held up by the full queue
    // and that reports still get displayed once the worker is gone.
    EXPECT_NE(out.find("after the worker 4"), std::string::npos);
}

// The text of `path` once it holds `wanted`, waiting for it up to 60 s of
// the process's time.
std::string wait_for_text(const std::string& path, const std::string& wanted) {
    // Returned even when the time runs out, so callers must check that the wanted text is really
    // in it.
    std::string text;
    zrk_test::waitWithin(
        [&] {
            // The file is opened and read afresh on each try, so text written since the last one
            // is seen. A missing file just gives an empty text.
            std::ifstream in(path);
            text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            return text.find(wanted) != std::string::npos;
        },
        std::chrono::seconds(60), std::chrono::milliseconds(5));
    return text;
}

TEST(AsyncReports, DisplayHappensInTheWorkerInOrder) {
    setenv("GLW_RVX_ENABLE_ASYNC_REPORT", "1", 1);
    auto* handler = getReportHandler();
    // The worker logs each report right after showing it: the log tells when it is done.
    const std::string log = ::testing::TempDir() + "async_reports." + std::to_string(::getpid()) + ".log";
    // Removes any log left under this name, so that an old "report 19" cannot end the wait early.
    std::remove(log.c_str());
    ASSERT_EQ(rvx::open_report_log(log), "");
    testing::internal::CaptureStdout();
    for (int i = 0; i < 20; ++i) handler->warning("t", "f.cpp", 1, "report %02d", i);
    // The capture may end only after the last report is in the log. Since display comes before
    // logging, the output is then complete.
    EXPECT_NE(wait_for_text(log, "report 19").find("report 19"), std::string::npos);
    std::string out = testing::internal::GetCapturedStdout();
    // A missing "report 00" gives npos and fails here, but a missing "report 19" would pass as the
    // larger value, hence the separate check that follows.
    EXPECT_LT(out.find("report 00"), out.find("report 19"));
    EXPECT_NE(out.find("report 19"), std::string::npos);
    std::remove(log.c_str());
}

}  // namespace
