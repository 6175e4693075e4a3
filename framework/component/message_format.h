// printf-style message texts of the component bases, formatted in a buffer
// that a component makes with its first formatted message and keeps.
#pragma once

#include <cstdarg>
#include <memory>
#include <string>

#include "runtime/format_buffer.h"

namespace loom {

// The text of `format` with `args`, formatted in `formatter` (made here on
// the first call).
std::string formatMessage(std::unique_ptr<glr::GlrPrintfHelper>& formatter, const char* format, va_list args);

}  // namespace loom
