// Shared byte-string helpers: trimming, replacing, prefix tests, quoting and
// splitting. Blank means space, tab and newline (see char_class.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace glr {

// A piece of a source text together with where it came from.
struct TextSpan {
    TextSpan() = default;
    // The source's characters in [begin, end), clamped to the source; an end
    // before begin gives an empty text. Throws std::out_of_range when begin
    // lies beyond the source.
    TextSpan(const std::string& source, size_t begin, size_t end);

    std::string text;
    size_t begin = 0;
    size_t end = 0;  // exactly as given; may lie beyond the source or be npos
};

// Removes leading and trailing blanks.
void trimWhitespace(std::string& s);
// Replaces every occurrence of `search`, never rescanning inserted text, and
// returns the count. An empty search text replaces nothing.
uint32_t replaceAll(std::string& s, const std::string& search, const std::string& replacement);
bool startsWith(const std::string& s, const std::string& prefix);
bool endsWith(const std::string& s, const std::string& suffix);
// Shortens `s` to the longest prefix it shares with `other`.
std::string& keepCommonPrefix(std::string& s, const std::string& other);
// Removes spaces and tabs before each newline and at the very end.
void stripTrailingBlanks(std::string& s);
// `s` as a double-quoted literal with backslash escapes; with `breakLines`
// each newline also closes the literal and reopens it on the next line.
std::string quoteCString(const std::string& s, bool breakLines);
// Fills `out` with the pieces of `s` between characters of `separators`;
// with `skipEmpty` empty pieces are left out, with `append` `out` is not
// cleared first. An empty `s` adds nothing.
void splitString(const std::string& s, const std::string& separators, bool skipEmpty,
                 std::vector<std::string>& out, bool append);

}  // namespace glr
