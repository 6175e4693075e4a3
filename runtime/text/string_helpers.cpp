/*
 * Byte-string helpers that edit a string in place or build a new one. Trimming, replacing and
 * prefix shortening hand the work to shared routines and adapt their arguments or results;
 * quoting, splitting and trailing-blank removal scan the bytes here.
 */
#include "runtime/text/string_helpers.h"

#include "runtime/text/char_class.h"
#include "runtime/text/text_helpers.h"

#include <cstdio>

namespace glr {

// substr clamps the length to the source and throws when begin_ lies beyond it. The end_ test
// keeps the subtraction from wrapping.
TextSpan::TextSpan(const std::string& source, size_t begin_, size_t end_)
    : text(source.substr(begin_, end_ >= begin_ ? end_ - begin_ : 0)), begin(begin_), end(end_) {}

void trimWhitespace(std::string& s) {
    trimEnds(s, isBlankChar);
}

uint32_t replaceAll(std::string& s, const std::string& search, const std::string& replacement) {
    return static_cast<uint32_t>(replaceAllCounting(s, search, replacement));
}

bool startsWith(const std::string& s, const std::string& prefix) {
    return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

bool endsWith(const std::string& s, const std::string& suffix) {
    // The size test must come first, as the subtraction would wrap for a suffix longer than the
    // text.
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string& keepCommonPrefix(std::string& s, const std::string& other) {
    s.erase(commonPrefix(s, other).size());
    return s;
}

void stripTrailingBlanks(std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        // Blanks are copied first and taken back once a newline shows that they were trailing. A
        // carriage return before the newline stops this, so blanks in front of it stay.
        if (c == '\n') {
            while (!out.empty() && (out.back() == ' ' || out.back() == '\t')) out.pop_back();
        }
        out.push_back(c);
    }
    while (!out.empty() && (out.back() == ' ' || out.back() == '\t')) out.pop_back();
    s.swap(out);
}

namespace {

// The letter after the backslash for the control bytes with a short escape, or 0.
char shortEscape(char c) {
    switch (c) {
        case '\a':
            return 'a';
        case '\b':
            return 'b';
        case '\t':
            return 't';
        case '\v':
            return 'v';
        case '\f':
            return 'f';
        case '\r':
            return 'r';
        case '\n':
            return 'n';
        case '"':
            return '"';
        case '\\':
            return '\\';
        default:
            return 0;
    }
}

}  // namespace

std::string quoteCString(const std::string& s, bool breakLines) {
    std::string out;
    out.reserve(s.size() + 2);
    out.push_back('"');
    for (char c : s) {
        const unsigned char u = static_cast<unsigned char>(c);
        // Must precede the shortEscape test, which would also accept the newline and write it
        // without the line break.
        if (c == '\n' && breakLines) {
            out += "\\n\"\n\"";
        } else if (const char e = shortEscape(c)) {
            out.push_back('\\');
            out.push_back(e);
        } else if (u >= 0x20 && u <= 0x7E) {
            out.push_back(c);
        } else {
            // Room for the backslash, three digits and the terminating zero. Three digits are the
            // most an octal escape can take, so a digit following in the text is not absorbed into
            // it.
            char octal[5];
            std::snprintf(octal, sizeof octal, "\\%03o", u);
            out += octal;
        }
    }
    out.push_back('"');
    return out;
}

void splitString(const std::string& s, const std::string& separators, bool skipEmpty,
                 std::vector<std::string>& out, bool append) {
    if (!append) out.clear();
    if (s.empty()) return;
    size_t pos = 0;
    for (;;) {
        const size_t sep = s.find_first_of(separators, pos);
        const size_t stop = sep == std::string::npos ? s.size() : sep;
        // Without skipEmpty, "a,,b" gives "a", "" and "b", and a separator at the very end adds a
        // last empty piece.
        if (stop > pos || !skipEmpty) out.push_back(s.substr(pos, stop - pos));
        if (sep == std::string::npos) return;
        pos = sep + 1;
    }
}

}  // namespace glr
