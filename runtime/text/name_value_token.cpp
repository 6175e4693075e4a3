/*
 * Cuts a text into name, name=value and separator tokens that hold only offsets into it. nextToken
 * finds the first separator, lets scanToken read the part before it, and adds the separator if
 * that part was used up. Because the separator search comes first, a value cannot contain one.
 */
#include "runtime/text/name_value_token.h"

#include "runtime/text/char_class.h"

#include <cstring>

namespace glr {

namespace {

NameValueToken emptyToken(size_t end) {
    NameValueToken t;
    t.nameBegin = t.valueBegin = t.next = end;
    return t;
}

NameValueToken scanToken(const std::string& s, size_t begin, size_t end) {
    const size_t limit = scanLimit(s, end);
    if (begin >= limit) return emptyToken(end);
    size_t pos = skipBlanks(s, begin, limit);
    NameValueToken t;
    if (pos == limit) {
        t.nameBegin = t.valueBegin = begin;
        t.next = end;
        return t;
    }
    // Set even when the name is empty: "=5" gives a name of length 0 with the value "5".
    t.hasName = true;
    t.nameBegin = pos;
    while (pos < limit && !isBlankChar(s[pos]) && s[pos] != '=') ++pos;
    t.nameLength = pos - t.nameBegin;
    pos = skipBlanks(s, pos, limit);
    if (pos == limit) {
        t.valueBegin = t.next = end;
        return t;
    }
    if (s[pos] != '=') {
        t.valueBegin = t.next = pos;  // a second word starts the next token
        return t;
    }
    t.hasValue = true;
    const size_t afterEquals = pos + 1;
    pos = skipBlanks(s, afterEquals, limit);
    // With nothing after the '=', the value is empty but hasValue stays set, which tells "a=" from
    // "a".
    if (pos == limit) {
        t.valueBegin = afterEquals == limit ? end : afterEquals;
        t.next = end;
        return t;
    }
    // Only a blank ends the value, so "a=b=c" has the value "b=c".
    t.valueBegin = pos;
    while (pos < limit && !isBlankChar(s[pos])) ++pos;
    t.valueLength = pos - t.valueBegin;
    pos = skipBlanks(s, pos, limit);
    t.next = pos < limit ? pos : end;
    return t;
}

}  // namespace

NameValueToken nextToken(const std::string& s, const char* separators, size_t begin, size_t end) {
    if (separators == nullptr || *separators == '\0') return scanToken(s, begin, end);
    const size_t limit = scanLimit(s, end);
    if (begin >= limit) return emptyToken(end);
    // strchr also matches the terminating zero of its string, so a zero byte in the text is ruled
    // out first.
    size_t p = begin;
    while (p < limit && (s[p] == '\0' || std::strchr(separators, s[p]) == nullptr)) ++p;
    if (p == limit) return scanToken(s, begin, end);
    NameValueToken t = scanToken(s, begin, p);
    // In "a=1, b=2" the first token ends at 3, the comma, and next becomes 4. In "a b, c" the
    // token stops at "b", so the comma is left for the following call.
    if (t.next == p) {
        t.separator = s[p];
        t.next = p + 1 == s.size() ? std::string::npos : p + 1;
    }
    return t;
}

// The string must be the one the token was read from, as the offsets mean nothing for another.
void writeTokenDebug(const NameValueToken& token, std::ostream& os, const std::string& s) {
    if (token.hasName) {
        os << '(' << (token.nameLength ? clampedSubstr(s, token.nameBegin, token.nameLength) : "<null>")
           << ')';
    }
    if (token.hasValue) {
        os << "=(" << (token.valueLength ? clampedSubstr(s, token.valueBegin, token.valueLength) : "<null>")
           << ')';
    }
    if (token.separator != 0) os << "+[" << token.separator << ']';
    if (token.next == std::string::npos) {
        os << "+end-of-string";
    } else {
        os << "+'" << clampedSubstr(s, token.next, std::string::npos) << '\'';
    }
}

}  // namespace glr
