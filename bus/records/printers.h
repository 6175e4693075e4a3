// Number printers that the bus library's record printers share.
#pragma once

#include <cstdint>
#include <iosfwd>

namespace qfx {

// Exactly 16 lower-case hexadecimal digits, fill "0", no prefix; the stream's
// fill, width and flags are left as they were.
std::ostream& printAddress(std::ostream& os, uint64_t value);

// `bits` binary digits of `value`, most significant first, with "_" after
// each digit whose bit index is a non-zero multiple of 8.
std::ostream& printBinaryDigits(std::ostream& os, uint64_t value, unsigned bits);

}  // namespace qfx
