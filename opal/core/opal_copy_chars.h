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

}  // namespace r0main
}  // namespace opal
