// Logger lines: prefix, time stamps, level words, and whole lines across
// threads and loggers.

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>

#include "opal/msg/opal_logger.h"

using namespace opal::r0main;

namespace {

// Seconds, as the logger reads them through fakeClock. A test sets this before each step that
// reads the time.
double fakeNow = 0;
double fakeClock() {
    return fakeNow;
}

std::string captured() {
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

// The logger adds no line end of its own: only the first text ends with one, so the info and
// warning lines run together.
TEST(Logger, PlainLineHasNameLevelAndText) {
    fakeNow = 100;
    OpalLogger logger("OpalFunctionDecoder", fakeClock);
    testing::internal::CaptureStdout();
    logger.error("Error while parsing FunctionInfo JSON for function '%s':\n%s\n", "f", "bad");
    logger.info("%d", 7);
    logger.warning("w");
    EXPECT_EQ(captured(),
              "OpalFunctionDecoder:Error:Error while parsing FunctionInfo JSON for function 'f':\nbad\n"
              "OpalFunctionDecoder:Info:7OpalFunctionDecoder:Warning:w");
}

// The absolute stamp keeps the seconds modulo 1000 and cuts to microseconds: 1042.123456 gives
// 042.123456, and 2999.9999996 gives 999.999999 without rounding up. The delta is in microseconds
// since the last line stamped with one: from 3000.0015 to 3000.0025 is 1000, padded to six places.
TEST(Logger, TimeStamps) {
    // Set before the logger is built, because the first delta is measured from here: 3000.0015
    // less 1000 gives 2000001500.
    fakeNow = 1000;
    OpalLogger logger("L", fakeClock);
    testing::internal::CaptureStdout();
    logger.flags = OpalLogger::kAbsoluteTimeStamp;
    fakeNow = 1042.123456;
    logger.info("a\n");
    fakeNow = 2999.9999996;
    logger.info("b\n");
    logger.flags = OpalLogger::kDeltaTimeStamp;
    fakeNow = 3000.0015;
    logger.info("c\n");
    fakeNow = 3000.0025;
    logger.info("d\n");
    logger.flags = OpalLogger::kAbsoluteTimeStamp | OpalLogger::kDeltaTimeStamp;
    fakeNow = 3042.5;
    logger.info("e\n");
    EXPECT_EQ(captured(),
              "L:042.123456:Info:a\n"
              "L:999.999999:Info:b\n"
              // The first delta counts from the logger's construction.
              "L:2000001500:Info:c\n"
              "L:  1000:Info:d\n"
              "L:042.500000:42497500:Info:e\n");
}

// The flag chooses zeros or spaces as padding for the seconds.
TEST(Logger, FormatTimeStamp) {
    EXPECT_EQ(formatTimeStamp(false, 3.5), "  3.500000:");
    EXPECT_EQ(formatTimeStamp(true, 1003.5), "003.500000:");
    EXPECT_EQ(formatTimeStamp(true, 1999.99999999), "999.999999:");
}

// The two checks complement each other: a mixed line would be a third entry in the set, and a lost
// or extra line would change the count of 1000.
TEST(Logger, LinesOfTwoThreadsNeverInterleave) {
    OpalLogger first("first");
    OpalLogger second("second");
    const std::string a(200, 'a');
    const std::string b(200, 'b');
    testing::internal::CaptureStdout();
    auto writeLines = [](OpalLogger& logger, const std::string& text) {
        for (int i = 0; i < 500; ++i) logger.info("%s\n", text.c_str());
    };
    // std::thread copies its arguments, and a copy could not bind to the lambda's non-const logger
    // reference.
    std::thread one(writeLines, std::ref(first), std::cref(a));
    std::thread two(writeLines, std::ref(second), std::cref(b));
    one.join();
    two.join();
    std::istringstream lines(captured());
    std::set<std::string> distinct;
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count) distinct.insert(line);
    EXPECT_EQ(count, 1000);
    EXPECT_EQ(distinct, (std::set<std::string>{"first:Info:" + a, "second:Info:" + b}));
}

TEST(Logger, LinesAreWrittenWithoutTheLock) {
    OpalLogger logger("L");
    // The logger is built first, so it has to cope with the lock vanishing during its life.
    destroyMessageLock();
    testing::internal::CaptureStdout();
    logger.info("unlocked\n");
    EXPECT_EQ(captured(), "L:Info:unlocked\n");
    OpalLogger again("again");
}

TEST(Logger, LockFailureReport) {
    const std::system_error failure(std::make_error_code(std::errc::resource_deadlock_would_occur));
    std::ostringstream err;
    reportMessageLockFailure(err, failure);
    // The number and wording come from the error itself, as both differ between platforms.
    EXPECT_EQ(err.str(), "ERROR: exception caugth while creating lock!\nerror code: generic:" +
                             std::to_string(static_cast<int>(std::errc::resource_deadlock_would_occur)) +
                             "\nwhich means: " + failure.code().message() + "\n");
}

}  // namespace
