// Small text helpers of the process services: a sized-integer reader,
// counting replacement, identifier and prefix tests, trimming and
// quote-aware splitting. Whitespace here also includes '\v', '\f' and '\r'.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace glr {

// Reads an optionally signed integer; base 0 picks 16 ("0x"), 2 ("0b"), 8
// (leading "0") or 10. In base 10 one suffix letter k, m, g, t or p (any
// case) scales by 2^10 ... 2^50. Arithmetic wraps modulo 2^64. `end`
// receives the position after the last character used.
int64_t parseSizedInteger(const std::string& text, size_t& end, int base);
// Replaces every occurrence of `search` (inserted text is not rescanned) and
// returns the count; an empty search text replaces nothing.
size_t replaceAllCounting(std::string& s, const std::string& search, const std::string& replacement);
// A non-null identifier: a letter or '_', then letters, digits and '_'.
bool isIdentifierText(const char* text);
// Prefix and suffix tests on zero-terminated texts; a null argument gives false.
bool startsWithText(const char* text, const char* prefix);
bool endsWithText(const char* text, const char* suffix);
std::string commonPrefix(const std::string& a, const std::string& b);
std::string commonSuffix(const std::string& a, const std::string& b);
// Replaces every backslash by '/'.
void toForwardSlashes(std::string& text);
// Removes leading and trailing whitespace.
void trimSpaces(std::string& text);
// Splits at `separator` except inside '\'' or '"' quotes (where a backslash
// protects the next byte); each piece trimmed and unquoted when asked.
std::vector<std::string> splitQuoted(const std::string& text, char separator, bool trim, bool unquoteText);

}  // namespace glr
