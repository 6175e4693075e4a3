/*
 * Tests and builds identifiers and scans scoped and dotted names, using the ASCII classes of
 * char_class.h. findDottedNameEnd runs scanScopedIdentifier first and relies on it stopping at the
 * '.', then checks the last identifier itself.
 */
#include "runtime/text/identifiers.h"

#include "runtime/text/char_class.h"

namespace glr {

bool isIdentifier(const std::string& s) {
    if (s.empty() || !isIdentifierStart(s[0])) return false;
    for (char c : s) {
        if (!isIdentifierChar(c)) return false;
    }
    return true;
}

// Each foreign byte is replaced singly, so "3d-x" becomes "_3d_x". Different inputs can meet in
// one result: "a-b" and "a.b" both give "a_b".
std::string toIdentifier(const std::string& s) {
    if (s.empty()) return "_";
    std::string out;
    out.reserve(s.size() + 1);
    if (isDigitChar(s[0])) out.push_back('_');
    for (char c : s) out.push_back(isIdentifierChar(c) ? c : '_');
    return out;
}

std::pair<bool, size_t> scanScopedIdentifier(const std::string& s, size_t begin, size_t end) {
    if (begin >= s.size()) return {false, end};
    const size_t limit = scanLimit(s, end);
    size_t pos = begin;
    for (;;) {
        if (pos >= limit) return {false, end};  // nothing after "::"
        if (!isIdentifierStart(s[pos])) return {false, pos};
        while (pos < limit && isIdentifierChar(s[pos])) ++pos;
        // The end argument is returned rather than the clamped limit, so callers can compare the
        // result with what they passed, npos included.
        if (pos >= limit) return {true, end};
        if (s[pos] != ':' || pos + 1 >= limit || s[pos + 1] != ':') return {false, pos};
        pos += 2;
    }
}

std::pair<bool, size_t> findDottedNameEnd(const std::string& s, size_t begin, size_t end) {
    const auto scope = scanScopedIdentifier(s, begin, end);
    if (scope.first || scope.second == end) return {false, end};
    if (scope.second == begin) return {false, begin};
    const size_t dot = scope.second;
    // The second test rejects "A::.x", where the scan stopped at the '.' because an identifier was
    // due after "::". Reading dot - 1 is valid since dot lies beyond begin.
    if (s[dot] != '.' || s[dot - 1] == ':') return {false, dot};
    const size_t limit = scanLimit(s, end);
    if (dot + 1 >= limit) return {false, end};
    if (!isIdentifierStart(s[dot + 1])) return {false, dot + 1};
    for (size_t pos = dot + 2; pos < limit; ++pos) {
        if (!isIdentifierChar(s[pos])) return {false, pos};
    }
    return {true, end};
}

}  // namespace glr
