/*
 * Compares, trims, splits and rewrites byte strings, and wraps the system calls for the process id
 * and the thread name. Case folding and character classes go through lowerAscii and isAsciiAlnum,
 * so the locale has no influence and bytes from 0x80 up compare as they stand.
 */
#include <cstring>
#include <unistd.h>

#include <pthread.h>

#include "opal/core/opal_text_utils.h"

namespace opal {
namespace r0main {

namespace {
char lowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
bool isAsciiAlnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}
}  // namespace

bool startsWith(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && equalsNoCase(text.substr(0, prefix.size()), prefix);
}

bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    }
    return true;
}

bool containsText(const std::string& text, std::string_view part) {
    return text.find(part) != std::string::npos;
}

bool isNameOrChildOf(const std::string& name, const std::string& prefix) {
    if (prefix.empty()) return true;
    if (!startsWith(name, prefix)) return false;
    // Sizes that differ mean name is longer, so the index is in range. "core.text" is a child of
    // "core", while "core2" is not.
    return name.size() == prefix.size() || name[prefix.size()] == '.';
}

std::string stripWhitespace(const std::string& text) {
    static const char kBlank[] = " \t\n\r\v";
    const size_t first = text.find_first_not_of(kBlank);
    if (first == std::string::npos) return std::string();
    const size_t last = text.find_last_not_of(kBlank);
    return text.substr(first, last - first + 1);
}

std::string toLowerCase(std::string text) {
    for (char& c : text) c = lowerAscii(c);
    return text;
}

void replaceAllOccurrences(std::string& text, std::string_view from, std::string_view to) {
    // An empty pattern is found at every position, so the loop would never end.
    if (from.empty()) return;
    size_t at = 0;
    while ((at = text.find(from, at)) != std::string::npos) {
        text.replace(at, from.size(), to);
        // Continues behind the inserted text, so replacing "a" with "aa" does not match its own
        // output.
        at += to.size();
    }
}

// Gives "_3d_map" for "3d-map". Different texts may share a result, and a multi-byte character
// becomes one underscore per byte.
std::string makeCanonicalName(const std::string& text) {
    std::string name;
    name.reserve(text.size() + 1);
    if (!text.empty() && text[0] >= '0' && text[0] <= '9') name += '_';
    for (char c : text) name += isAsciiAlnum(c) ? c : '_';
    return name;
}

// Empty text gives no pieces, but a trailing separator gives a final empty one unless skipEmpty is
// set.
std::vector<std::string> splitString(const std::string& text, char separator, int maxSplits, bool trim,
                                     bool skipEmpty) {
    std::vector<std::string> pieces;
    if (text.empty()) return pieces;
    size_t start = 0;
    for (int i = 0;; ++i) {
        const size_t found = text.find(separator, start);
        // maxSplits limits the cuts, not the pieces: "a,b,c" with 1 gives "a" and "b,c". Zero
        // means no limit, and cuts that yield skipped pieces count as well.
        const bool last = found == std::string::npos || (maxSplits > 0 && i >= maxSplits);
        std::string piece = last ? text.substr(start) : text.substr(start, found - start);
        if (trim) piece = stripWhitespace(piece);
        if (!skipEmpty || !piece.empty()) pieces.push_back(std::move(piece));
        if (last) break;
        start = found + 1;
    }
    return pieces;
}

int getProcessId() {
    return static_cast<int>(::getpid());
}

void setCurrentThreadName(std::string_view name) {
    // Linux allows 16 bytes with the terminator, so names are cut to 15 and the zeroed array ends
    // them.
    char shortName[16] = {};
    std::memcpy(shortName, name.data(), name.size() < 15 ? name.size() : 15);
    pthread_setname_np(pthread_self(), shortName);
}

}  // namespace r0main
}  // namespace opal
