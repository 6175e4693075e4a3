// GLINTRUN_BUS_SLAVE_UNALIGNED: the shares a value gives, the report, and the
// values that end the program.
#include "bus/slave/unaligned_env.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

using qfx::UnalignedShares;

// One input value with the outcome and the two shares expected from it.
struct SharesCase {
    const char* value;
    UnalignedShares::Outcome outcome;
    uint64_t host;  // checked unless the outcome is ParseFailure
    uint64_t kib;
};

TEST(UnalignedSharesParser, ReadsSharesAndRefusesBadItems) {
    constexpr auto Ok = UnalignedShares::Ok;
    constexpr auto Bad = UnalignedShares::ParseFailure;
    constexpr auto TooLarge = UnalignedShares::TooLarge;
    // A host share that is not given takes what the 1 KiB share leaves: 30 gives 70, and 150 gives
    // 0 rather than a wrapped difference. When a name is repeated, the last value counts. Blanks
    // around names and numbers are skipped and hexadecimal is read, so 0x20 is 32. One trailing
    // comma is accepted, but a leading or doubled one is a parse failure, as is any sign. In the
    // wrapping case, UINT64_MAX + 1 would be 0 and pass a plain check of the sum against 100.
    const SharesCase cases[] = {
        {"percent_aligned_1KiB=30", Ok, 70, 30},
        {"percent_aligned_host_page=50, percent_aligned_1KiB=20", Ok, 50, 20},
        {"", Ok, 100, 0},
        {" percent_aligned_host_page = 0x20 ,\tpercent_aligned_1KiB=\n10 ", Ok, 32, 10},
        {"percent_aligned_1KiB=10,percent_aligned_1KiB=40", Ok, 60, 40},
        {"percent_aligned_host_page=0,percent_aligned_1KiB=100", Ok, 0, 100},
        {"percent_aligned_1KiB=30,", Ok, 70, 30},
        {"percent_aligned_host_page=60,percent_aligned_1KiB=50", TooLarge, 60, 50},
        {"percent_aligned_host_page=150", TooLarge, 150, 0},
        {"percent_aligned_1KiB=150", TooLarge, 0, 150},
        // Neither share may wrap the total.
        {"percent_aligned_host_page=0xFFFFFFFFFFFFFFFF,percent_aligned_1KiB=1", TooLarge, UINT64_MAX, 1},
        {"percent_aligned_host_page=-1", Bad, 0, 0},
        {"percent_aligned_1KiB=+5", Bad, 0, 0},
        {"percent_aligned_1KiB", Bad, 0, 0},
        {"percent_aligned_1KiB=", Bad, 0, 0},
        {"percent_aligned_1KiB=x", Bad, 0, 0},
        {"percent_aligned_1KiB=20x", Bad, 0, 0},
        {"percent_aligned_1KiB=99999999999999999999999", Bad, 0, 0},
        {"percent_aligned_4KiB=20", Bad, 0, 0},
        {"=20", Bad, 0, 0},
        {",percent_aligned_1KiB=30", Bad, 0, 0},
        {"percent_aligned_1KiB=30,,percent_aligned_host_page=10", Bad, 0, 0},
    };
    for (const SharesCase& c : cases) {
        const UnalignedShares shares = qfx::parseUnalignedShares(c.value);
        EXPECT_EQ(shares.outcome, c.outcome) << '"' << c.value << '"';
        // After a parse failure the shares carry no expectation, so the zeros in those rows are
        // fillers.
        if (c.outcome == UnalignedShares::ParseFailure) continue;
        EXPECT_EQ(shares.host, c.host) << '"' << c.value << '"';
        EXPECT_EQ(shares.kib, c.kib) << '"' << c.value << '"';
    }
}

// Sets the variable (or unsets it) for the test's lifetime.
class UnalignedVariable {
public:
    explicit UnalignedVariable(const char* value) {
        // The old value is copied because setenv and unsetenv may invalidate the pointer that
        // getenv returned.
        if (const char* old = std::getenv(qfx::kUnalignedSharesVariable)) saved_ = old;
        if (value != nullptr)
            ::setenv(qfx::kUnalignedSharesVariable, value, 1);
        else
            ::unsetenv(qfx::kUnalignedSharesVariable);
    }
    // Puts back the earlier value, or removes the variable if there was none, so tests do not
    // affect each other.
    ~UnalignedVariable() {
        if (saved_)
            ::setenv(qfx::kUnalignedSharesVariable, saved_->c_str(), 1);
        else
            ::unsetenv(qfx::kUnalignedSharesVariable);
    }

private:
    // Empty when the variable was not set, which differs from being set to an empty string.
    std::optional<std::string> saved_;
};

// Returns what the report prints to stdout for this value; null stands for an unset variable. The
// variable is restored on return.
std::string reportFor(const char* value) {
    UnalignedVariable variable(value);
    ::testing::internal::CaptureStdout();
    qfx::reportUnalignedShares();
    return ::testing::internal::GetCapturedStdout();
}

TEST(UnalignedSharesReport, PrintsTheThreeSharesOnlyWhenSet) {
    // The third share is what the other two leave: 100 - 50 - 20 = 30.
    EXPECT_EQ(reportFor("percent_aligned_host_page=50, percent_aligned_1KiB=20"),
              "GLINTRUN_BUS_SLAVE_UNALIGNED:-\n"
              "    percent_aligned_host_page  = 50\n"
              "    percent_aligned_1KiB       = 20\n"
              "    percent_unaligned_1KiB     = 30\n");
    EXPECT_EQ(reportFor(nullptr), "");
}

// Runs in the child process of a death test, so the variable it sets is gone with the child and
// needs no restoring.
void reportInChild(const char* value) {
    ::setenv(qfx::kUnalignedSharesVariable, value, 1);
    qfx::reportUnalignedShares();
}

TEST(UnalignedSharesReport, MalformedValueAborts) {
    // In this style the child starts the test binary anew instead of continuing from a fork, which
    // matters if other threads are running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child must die by SIGABRT, as an ordinary exit with an error code would not match. The
    // text is matched against the child's stderr.
    EXPECT_EXIT(reportInChild("percent_aligned_host_page=-1"), ::testing::KilledBySignal(SIGABRT),
                ::testing::HasSubstr("Failed to parse environment variable GLINTRUN_BUS_SLAVE_UNALIGNED:-\n"
                                     "    percent_aligned_host_page=-1\n"));
}

TEST(UnalignedSharesReport, AMalformedValueIsShownEscaped) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The escape byte must come out as the four characters \x1b; printed raw, this sequence would
    // clear a terminal's screen.
    EXPECT_EXIT(reportInChild("percent_aligned_host_page=\x1b[2J"), ::testing::KilledBySignal(SIGABRT),
                ::testing::HasSubstr("GLINTRUN_BUS_SLAVE_UNALIGNED:-\n"
                                     "    percent_aligned_host_page=\\x1b[2J\n"));
}

TEST(UnalignedSharesReport, TotalAboveHundredAbortsAfterItsMessage) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The value parses, so the shares are printed after the total's message, which ends without a
    // line break. The unaligned share is not among the expected lines, as 100 - 150 has no meaning
    // here.
    EXPECT_EXIT(reportInChild("percent_aligned_host_page=150"), ::testing::KilledBySignal(SIGABRT),
                ::testing::HasSubstr("Failed to parse environment variable GLINTRUN_BUS_SLAVE_UNALIGNED:-\n"
                                     "    percent_aligned_host_page=150\n"
                                     "Total percentages add up to more than 100!"
                                     "    percent_aligned_host_page  = 150\n"
                                     "    percent_aligned_1KiB       = 0\n"));
    // With only the 1 KiB share given, the host share is shown as 0, matching the parser's result
    // for 150.
    EXPECT_EXIT(reportInChild("percent_aligned_1KiB=150"), ::testing::KilledBySignal(SIGABRT),
                ::testing::HasSubstr("Total percentages add up to more than 100!"
                                     "    percent_aligned_host_page  = 0\n"
                                     "    percent_aligned_1KiB       = 150\n"));
}

}  // namespace
