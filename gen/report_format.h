// printf-style formatting of report texts.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>

namespace rvx {

inline constexpr size_t kReportBufferSize = 1024;
inline constexpr size_t kLargeReportBufferSize = 0x110000;

// The text of `format` with `args`: formatted into kReportBufferSize bytes,
// and again into kLargeReportBufferSize bytes on the heap when it fills the
// first buffer (cut there). Empty without a format.
std::string format_report(const char* format, va_list args);

}  // namespace rvx
