/*
 * Finds the next blank-delimited word in a string and reads the number in it, reporting results as
 * positions. parseNumberPrefix and parseUnsignedAt start from the word that nextWord found and may
 * then move its next: back to the word's start on failure, or to left-over characters on success.
 */
#include "runtime/text/word_scan.h"

#include "runtime/text/char_class.h"
#include "runtime/text/number_syntax.h"

#include <cstring>

namespace glr {

WordScan nextWord(const std::string& s, size_t begin, size_t end) {
    WordScan w;
    w.next = end;
    // Passing each next as the following begin walks through the words: for "ab  cd" with end
    // npos, next is 4, then npos, and the third call ends here with length 0.
    if (begin == std::string::npos) {
        if (end == std::string::npos) {
            w.start = std::string::npos;
            return w;
        }
        begin = s.size();
    }
    const size_t limit = scanLimit(s, end);
    if (begin >= limit) {
        w.start = end;
        return w;
    }
    const size_t first = skipBlanks(s, begin, limit);
    if (first == limit) {
        w.start = begin;
        return w;
    }
    w.start = first;
    size_t pos = first;
    while (pos < limit && !isBlankChar(s[pos])) ++pos;
    w.length = pos - first;
    if (pos == limit) return w;
    w.endedByBlank = true;
    pos = skipBlanks(s, pos, limit);
    if (pos < limit) w.next = pos;
    return w;
}

namespace {

// The number at the start of the word, read from a terminated copy of at
// most 63 of its characters.
NumberConversion convertWord(const std::string& s, const WordScan& w) {
    char buf[kMaxNumberText + 1];
    const size_t n = w.length < kMaxNumberText ? w.length : kMaxNumberText;
    // Callers rule out length 0 beforehand, since start may then be npos.
    std::memcpy(buf, s.data() + w.start, n);
    buf[n] = '\0';
    return convertNumber(buf, n);
}

NumberScan fromWord(const WordScan& w) {
    NumberScan r;
    static_cast<WordScan&>(r) = w;
    return r;
}

// Fills the result of a conversion: failure leaves `next` at the word start;
// success points `next` at left-over characters of the word, if any.
NumberScan finish(NumberScan r, const NumberConversion& c) {
    if (c.used == 0 || c.overflow) {
        r.next = r.start;
        r.overflow = c.overflow;
        return r;
    }
    r.ok = true;
    r.value = c.value;
    // If 2 of 4 characters were used, next becomes start + 2; a fully used word keeps the next
    // that nextWord found.
    if (c.used < r.length) r.next = r.start + c.used;
    return r;
}

}  // namespace

NumberScan parseNumberPrefix(const std::string& s, size_t begin, size_t end) {
    NumberScan r = fromWord(nextWord(s, begin, end));
    if (r.length == 0) return r;
    return finish(r, convertWord(s, r));
}

void parseWholeNumber(bool& ok, uint64_t& value, const std::string& s, size_t begin, size_t end) {
    const WordScan w = nextWord(s, begin, end);
    ok = w.length > 0 && readWholeNumber(s, w.start, w.length, value);
}

NumberScan parseUnsignedAt(const std::string& s, size_t begin, size_t end, bool allowTrailing) {
    NumberScan r = fromWord(nextWord(s, begin, end));
    if (r.length == 0) return r;
    // convertWord would cut a longer word, so it is refused here, with overflow left false.
    if (!allowTrailing && r.length > kMaxNumberText) {
        r.next = r.start;
        return r;
    }
    const NumberConversion c = convertWord(s, r);
    // Tested before finish, so a word with left-over text fails without reporting overflow.
    if (!allowTrailing && c.used != 0 && c.used < r.length) {
        r.next = r.start;
        return r;
    }
    return finish(r, c);
}

}  // namespace glr
