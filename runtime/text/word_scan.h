// Position-based scanners: blank-delimited words and the numbers in them.
// They never copy the scanned text. An end of npos means the end of the
// string; a position that stands for "nothing further" holds the end
// argument exactly as passed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace glr {

struct WordScan {
    size_t start = 0;
    size_t length = 0;          // 0 when no word was found
    size_t next = 0;            // the following word, or the end argument
    bool endedByBlank = false;  // ended by a blank rather than by the limit
};

struct NumberScan : WordScan {
    uint64_t value = 0;  // meaningful only when ok
    bool ok = false;
    bool overflow = false;  // digits were present but do not fit in 64 bits
};

WordScan nextWord(const std::string& s, size_t begin, size_t end);
// The number at the start of the next word; other characters may follow it
// inside the word, and then `next` points at the first of them.
NumberScan parseNumberPrefix(const std::string& s, size_t begin, size_t end);
// `ok` only when the whole next word (1 to 63 characters) is one number;
// `value` is written only then.
void parseWholeNumber(bool& ok, uint64_t& value, const std::string& s, size_t begin, size_t end);
// The next word as a number: strict (the whole word, at most 63 characters)
// unless `allowTrailing`, which accepts and points `next` at left-over text.
NumberScan parseUnsignedAt(const std::string& s, size_t begin, size_t end, bool allowTrailing);

}  // namespace glr
