/*
 * Formats on the stack first and falls back to a large heap buffer for long texts.
 */
#include "gen/report_format.h"

#include <cstdio>
#include <memory>

namespace rvx {

std::string format_report(const char* format, va_list args) {
    if (!format || !*format) return {};
    va_list again;
    // The first vsnprintf consumes args, so a second pass needs its own copy.
    va_copy(again, args);
    char small[kReportBufferSize];
    int length = std::vsnprintf(small, sizeof small, format, args);
    std::string text;
    // A negative length, an encoding error, matches neither branch and leaves the text empty.
    if (length >= static_cast<int>(kReportBufferSize) - 1) {
        std::unique_ptr<char[]> large(new char[kLargeReportBufferSize]);
        std::vsnprintf(large.get(), kLargeReportBufferSize, format, again);
        text = large.get();
    } else if (length > 0) {
        text.assign(small, static_cast<size_t>(length));
    }
    va_end(again);
    return text;
}

}  // namespace rvx
