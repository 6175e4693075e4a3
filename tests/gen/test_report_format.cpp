/*
 * Checks that printf-style report text is complete up to the large buffer's limit and cut beyond
 * it.
 */
#include "gen/report_format.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string format(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::string text = rvx::format_report(fmt, args);
    va_end(args);
    return text;
}

TEST(ReportText, FormatsPrintfStyle) {
    EXPECT_EQ(format("%s=%d", "x", 42), "x=42");
    EXPECT_EQ(format(nullptr), "");
    EXPECT_EQ(format(""), "");
}

TEST(ReportText, LongTextsAreFormattedAgainAndNotCutAt1023) {
    // The suffix adds two characters, so even 1022 gives 1024 and passes the 1023 limit.
    for (size_t length : {1022u, 1023u, 1024u, 5000u}) {
        std::string long_text(length, 'a');
        EXPECT_EQ(format("%s|%d", long_text.c_str(), 7), long_text + "|7") << length;
    }
}

TEST(ReportText, TextsBeyondTheLargeBufferAreCut) {
    std::string huge(rvx::kLargeReportBufferSize + 100, 'b');
    // One byte of the buffer goes to the terminating null, hence the size less one.
    EXPECT_EQ(format("%s", huge.c_str()).size(), rvx::kLargeReportBufferSize - 1);
}

}  // namespace
