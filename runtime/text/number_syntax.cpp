/*
 * Converts number text to 64-bit values. convertNumber takes the longest number at the start of a
 * buffer and says how much it used; readWholeNumber builds on it and accepts only text used up
 * completely.
 */
#include "runtime/text/number_syntax.h"

#include "runtime/text/char_class.h"

namespace glr {

namespace {

unsigned digitIn(char c, unsigned base) {
    unsigned d = 99;
    if (c >= '0' && c <= '9')
        d = static_cast<unsigned>(c - '0');
    else if (c >= 'a' && c <= 'f')
        d = static_cast<unsigned>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F')
        d = static_cast<unsigned>(c - 'A' + 10);
    return d < base ? d : 99;
}

}  // namespace

NumberConversion convertNumber(const char* p, size_t n) {
    NumberConversion r;
    size_t i = 0;
    const bool negative = n > 0 && p[0] == '-';
    if (n > 0 && (p[0] == '+' || p[0] == '-')) ++i;
    unsigned base = 10;
    if (i < n && p[i] == '0') {
        // The zero stays unread, so it counts as the first octal digit: "0" gives 0, while "08"
        // stops after one character and readWholeNumber refuses it.
        base = 8;
        // "0x" counts as a prefix only when a hexadecimal digit follows it.
        if (i + 2 < n && (p[i + 1] == 'x' || p[i + 1] == 'X') && digitIn(p[i + 2], 16) != 99) {
            base = 16;
            i += 2;
        }
    }
    const size_t firstDigit = i;
    uint64_t value = 0;
    for (unsigned d; i < n && (d = digitIn(p[i], base)) != 99; ++i) {
        // Tested before multiplying, which would wrap. With 1844674407370955161 read so far, a 5
        // still fits and a 6 overflows; the loop goes on so that used covers all digits.
        if (value > (UINT64_MAX - d) / base) r.overflow = true;
        value = value * base + d;
    }
    if (i == firstDigit) return NumberConversion{};
    r.used = i;
    r.value = r.overflow ? UINT64_MAX : negative ? 0 - value : value;
    return r;
}

bool readWholeNumber(const std::string& text, size_t begin, size_t length, uint64_t& value) {
    if (length == 0 || length > kMaxNumberText || begin >= text.size() || length > text.size() - begin) {
        return false;
    }
    const NumberConversion c = convertNumber(text.data() + begin, length);
    if (c.used != length || c.overflow) return false;
    value = c.value;
    return true;
}

}  // namespace glr
