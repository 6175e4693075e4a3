#pragma once
// Copying the few characters of a member name or a short text value. For
// such lengths a library call, or the string-move instruction the compiler
// expands a bounded memcpy into, costs more than the copy itself; fixed-size
// moves of 8, 4, 2 and 1 bytes do not.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace opal {
namespace r0main {

template <size_t N>
inline void moveBytes(char* to, const char* from) {
    char chunk[N];
    std::memcpy(chunk, from, N);
    std::memcpy(to, chunk, N);
}

// Copies n bytes from a range that does not overlap the target.
inline void copyChars(char* to, const char* from, size_t n) {
    if (n >= 8) {
        for (size_t i = 0; i + 8 < n; i += 8) moveBytes<8>(to + i, from + i);
        moveBytes<8>(to + n - 8, from + n - 8);  // the last 8, overlapping
        return;
    }
    if (n & 4) {
        moveBytes<4>(to, from);
        to += 4;
        from += 4;
    }
    if (n & 2) {
        moveBytes<2>(to, from);
        to += 2;
        from += 2;
    }
    if (n & 1) *to = *from;
}

// The n bytes (n below 8) as the low bytes of a little-endian word, the rest
// zero. Built in registers: gathering the bytes in memory and reading them
// back as one word would stall the read until the small stores retire.
inline uint64_t loadChars(const char* from, size_t n) {
    uint64_t word = 0;
    unsigned shift = 0;
    if (n & 4) {
        uint32_t part;
        std::memcpy(&part, from, 4);
        word = part;
        shift = 32;
    }
    if (n & 2) {
        uint16_t part;
        std::memcpy(&part, from + shift / 8, 2);
        word |= uint64_t{part} << shift;
        shift += 16;
    }
    if (n & 1) word |= uint64_t{static_cast<uint8_t>(from[shift / 8])} << shift;
    return word;
}

}  // namespace r0main
}  // namespace opal
