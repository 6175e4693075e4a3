// The number syntax shared by the word, list and bit-field readers: an
// optional sign, then "0x"/"0X" for base 16, a leading 0 for base 8, else
// base 10. A minus sign negates modulo 2^64; values above 2^64 - 1 overflow.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace glr {

// Longest text that a number reader looks at.
constexpr size_t kMaxNumberText = 63;

struct NumberConversion {
    uint64_t value = 0;
    size_t used = 0;        // characters consumed; 0 when no digit was read
    bool overflow = false;  // digits were read but do not fit in 64 bits
};

// Converts the number at the start of [p, p + n).
NumberConversion convertNumber(const char* p, size_t n);
// True when [begin, begin + length) of `text` is 1 to 63 characters that
// form exactly one number that fits; the number goes to `value`.
bool readWholeNumber(const std::string& text, size_t begin, size_t length, uint64_t& value);

}  // namespace glr
