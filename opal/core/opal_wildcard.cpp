#include "opal/core/opal_text_utils.h"

namespace opal {
namespace r0main {

namespace {

// Matches one pattern element that is not "*" against the text character at
// t. Returns the pattern position after the element, or nullptr when the
// element does not match (the pattern's end included: it is handled by the
// caller).
const char* matchElement(const char* p, const char* t) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c == '?') return *t ? p + 1 : nullptr;
    if (c == '\\') {
        if (!p[1] || !*t || p[1] != *t) return nullptr;
        return p + 2;
    }
    if (c == '[') {
        ++p;
        const bool negated = *p == '!';
        if (negated) ++p;
        const unsigned char ch = static_cast<unsigned char>(*t);
        bool member = false;
        bool first = true;
        unsigned char rangeStart = 0;
        bool haveRangeStart = false;
        while (first || *p != ']') {
            if (!*p) return nullptr;  // the pattern ends inside the class
            const unsigned char lo = static_cast<unsigned char>(*p);
            if (!first && lo == '-' && haveRangeStart && p[1] && p[1] != ']') {
                // A further "-" after a range starts a range from that range's end.
                const unsigned char hi = static_cast<unsigned char>(p[1]);
                if (ch >= rangeStart && ch <= hi) member = true;
                rangeStart = hi;
                p += 2;
            } else if (p[1] == '-' && p[2] && p[2] != ']') {
                const unsigned char hi = static_cast<unsigned char>(p[2]);
                if (ch >= lo && ch <= hi) member = true;
                rangeStart = hi;
                haveRangeStart = true;
                p += 3;
            } else {
                if (ch == lo) member = true;
                haveRangeStart = false;
                ++p;
            }
            first = false;
        }
        if (!*t || member == negated) return nullptr;
        return p + 1;
    }
    return (*t && c == static_cast<unsigned char>(*t)) ? p + 1 : nullptr;
}

}  // namespace

// Every element other than "*" matches exactly one character, so the last "*"
// seen is the only backtrack point needed: moving an earlier "*" further can
// never make a match that moving the last one cannot. This gives the answers
// of trying every split point for every "*" in linear work per "*" retry.
bool wildcardMatch(const char* pattern, const char* text) {
    const char* p = pattern;
    const char* t = text;
    const char* starPattern = nullptr;
    const char* starText = nullptr;
    for (;;) {
        if (*p == '*') {
            while (*p == '*') ++p;
            if (!*p) return true;
            starPattern = p;
            starText = t;
            continue;
        }
        if (!*p) {
            if (!*t) return true;
        } else if (const char* next = matchElement(p, t)) {
            p = next;
            ++t;
            continue;
        }
        if (!starPattern || !*starText) return false;
        t = ++starText;
        p = starPattern;
    }
}

bool wildcardMatch(const std::string& pattern, const std::string& text) {
    return wildcardMatch(pattern.c_str(), text.c_str());
}

}  // namespace r0main
}  // namespace opal
