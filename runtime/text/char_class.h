// Byte classes and range limits shared by the text scanners. No locale is
// consulted: bytes 0x80 and above belong to no class.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>

namespace glr {

// Space, tab and newline; carriage return, form feed and vertical tab are not blank.
constexpr bool isBlankChar(char c) {
    return c == ' ' || c == '\t' || c == '\n';
}
constexpr bool isLetterChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
constexpr bool isDigitChar(char c) {
    return c >= '0' && c <= '9';
}
constexpr bool isIdentifierStart(char c) {
    return isLetterChar(c) || c == '_';
}
constexpr bool isIdentifierChar(char c) {
    return isIdentifierStart(c) || isDigitChar(c);
}
// Space, tab, newline, vertical tab, form feed and carriage return.
constexpr bool isSpaceChar(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Where a scan of [begin, end) stops: the end, or the text length when the
// end is npos or lies beyond the text.
inline size_t scanLimit(const std::string& text, size_t end) {
    return std::min(end, text.size());
}

// The first position at or after `pos` and before `limit` that is not blank,
// or `limit`.
inline size_t skipBlanks(const std::string& text, size_t pos, size_t limit) {
    while (pos < limit && isBlankChar(text[pos])) ++pos;
    return pos;
}

// Removes the characters for which `isTrimmed` holds from both ends.
template <typename Predicate>
void trimEnds(std::string& s, Predicate isTrimmed) {
    size_t last = s.size();
    while (last > 0 && isTrimmed(s[last - 1])) --last;
    size_t first = 0;
    while (first < last && isTrimmed(s[first])) ++first;
    s.erase(last);
    s.erase(0, first);
}

// The characters of [begin, begin + length) that lie inside the text.
inline std::string clampedSubstr(const std::string& text, size_t begin, size_t length) {
    if (begin >= text.size()) return std::string();
    return text.substr(begin, length);
}

}  // namespace glr
