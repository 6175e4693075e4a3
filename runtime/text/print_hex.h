// Fixed-width hexadecimal printing of 64-bit values.
#pragma once

#include <cstdint>
#include <ostream>

namespace glr {

// Writes "0x" and exactly 16 lower-case hexadecimal digits; the stream's
// fill character, width and format flags are left as they were.
std::ostream& printHex64(std::ostream& os, uint64_t value);

}  // namespace glr
