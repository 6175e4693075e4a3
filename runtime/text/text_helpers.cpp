/*
 * Text helpers for reading integers, replacing, comparing and splitting. The functions share no
 * state and can be called in any order. Those taking C strings check for null first, and those
 * taking a non-const std::string change it in place.
 */
#include "runtime/text/text_helpers.h"

#include "runtime/text/char_class.h"
#include "runtime/text/escaping.h"

#include <cstring>

namespace glr {

namespace {

// 0-9, then a-z or A-Z as 10-35; anything else is no digit in any base.
unsigned digitValue(char c) {
    if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
    if (c >= 'a' && c <= 'z') return static_cast<unsigned>(c - 'a' + 10);
    if (c >= 'A' && c <= 'Z') return static_cast<unsigned>(c - 'A' + 10);
    // Larger than any base up to 36, so the digit loop stops here.
    return 99;
}

unsigned suffixShift(char c) {
    switch (c) {
        case 'k':
        case 'K':
            return 10;
        case 'm':
        case 'M':
            return 20;
        case 'g':
        case 'G':
            return 30;
        case 't':
        case 'T':
            return 40;
        case 'p':
        case 'P':
            return 50;
        default:
            return 0;
    }
}

bool isPrefixLetter(char c, int base) {
    return (base == 16 && (c == 'x' || c == 'X')) || (base == 2 && (c == 'b' || c == 'B'));
}

}  // namespace

// Skips whitespace, takes a sign, settles the base, then reads digits and a possible suffix.
// Without digits the result is 0, and end still lies behind any whitespace, sign or prefix that
// was skipped.
int64_t parseSizedInteger(const std::string& text, size_t& end, int base) {
    const size_t n = text.size();
    size_t pos = 0;
    while (pos < n && isSpaceChar(text[pos])) ++pos;
    bool negative = false;
    if (pos < n && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
    if (pos < n && text[pos] == '0') {
        if (base == 0) {
            const char p = pos + 1 < n ? text[pos + 1] : '\0';
            base = isPrefixLetter(p, 16) ? 16 : isPrefixLetter(p, 2) ? 2 : 8;
        }
        // An explicit base 16 or 2 also accepts its prefix. For octal nothing is skipped and the
        // zero is read as a digit.
        if (pos + 1 < n && isPrefixLetter(text[pos + 1], base)) pos += 2;
    } else if (base == 0) {
        base = 10;
    }
    uint64_t value = 0;
    size_t digits = 0;
    // The base > 0 test matters because a negative base would turn into a huge unsigned number and
    // let every character pass as a digit.
    for (; pos < n && base > 0 && digitValue(text[pos]) < static_cast<unsigned>(base); ++pos, ++digits) {
        value = value * static_cast<unsigned>(base) + digitValue(text[pos]);
    }
    // "4k" gives 4 shifted left by 10, which is 4096. With base 0, "010k" is octal, so the k stays
    // unread and end points at it.
    if (base == 10 && digits > 0 && pos < n) {
        if (const unsigned shift = suffixShift(text[pos])) {
            value <<= shift;
            ++pos;
        }
    }
    // Negating while unsigned wraps instead of overflowing a signed type.
    if (negative) value = 0 - value;
    end = pos;
    return static_cast<int64_t>(value);
}

size_t replaceAllCounting(std::string& s, const std::string& search, const std::string& replacement) {
    if (search.empty()) return 0;
    size_t count = 0;
    for (size_t pos = s.find(search); pos != std::string::npos;
         pos = s.find(search, pos + replacement.size())) {
        s.replace(pos, search.size(), replacement);
        ++count;
    }
    return count;
}

bool isIdentifierText(const char* text) {
    if (text == nullptr || !isIdentifierStart(*text)) return false;
    for (const char* p = text; *p != '\0'; ++p) {
        if (!isIdentifierChar(*p)) return false;
    }
    return true;
}

bool startsWithText(const char* text, const char* prefix) {
    if (text == nullptr || prefix == nullptr) return false;
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

bool endsWithText(const char* text, const char* suffix) {
    if (text == nullptr || suffix == nullptr) return false;
    const size_t n = std::strlen(text);
    const size_t m = std::strlen(suffix);
    return n >= m && std::strcmp(text + n - m, suffix) == 0;
}

std::string commonPrefix(const std::string& a, const std::string& b) {
    size_t n = 0;
    while (n < a.size() && n < b.size() && a[n] == b[n]) ++n;
    return a.substr(0, n);
}

std::string commonSuffix(const std::string& a, const std::string& b) {
    size_t n = 0;
    while (n < a.size() && n < b.size() && a[a.size() - 1 - n] == b[b.size() - 1 - n]) ++n;
    return a.substr(a.size() - n);
}

void toForwardSlashes(std::string& text) {
    for (char& c : text) {
        if (c == '\\') c = '/';
    }
}

void trimSpaces(std::string& text) {
    trimEnds(text, isSpaceChar);
}

// Finds each piece's end by stepping over quoted stretches, which may begin anywhere in a piece.
// Splitting a,'b,c' at commas gives two pieces, and a separator at the end adds an empty one. An
// unclosed quote takes the rest of the text.
std::vector<std::string> splitQuoted(const std::string& text, char separator, bool trim, bool unquoteText) {
    std::vector<std::string> pieces;
    if (text.empty()) return pieces;
    const size_t n = text.size();
    size_t start = 0;
    for (;;) {
        size_t pos = start;
        while (pos < n && text[pos] != separator) {
            const char quote = text[pos++];
            if (quote != '\'' && quote != '"') continue;
            while (pos < n && text[pos] != quote) pos += text[pos] == '\\' ? 2 : 1;
            if (pos < n) ++pos;  // the closing quote
        }
        if (pos > n) pos = n;  // a backslash was the last byte of an open quote
        std::string piece = text.substr(start, pos - start);
        // Trimming comes before unquoting, so whitespace inside the quotes is not trimmed away.
        if (trim) trimSpaces(piece);
        if (unquoteText) piece = unquote(piece);
        pieces.push_back(std::move(piece));
        if (pos >= n) return pieces;
        start = pos + 1;
    }
}

}  // namespace glr
