// Numbers read from environment variables the way C reads integer
// literals: "0x" hexadecimal, a leading "0" octal, else decimal; reading
// stops at the first character that does not fit.
#pragma once

namespace loom {

// True and the value in `out` when the variable is set; `out` unchanged otherwise.
bool readEnvironmentNumber(const char* name, long long& out);

}  // namespace loom
