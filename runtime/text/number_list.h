// Readers of comma-separated number lists and ranges ("1-10, 15, 22-23").
// Each returns where reading stopped: the end argument exactly as passed when
// the whole range was consumed, else the first character that does not fit.
// Output vectors are appended to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace glr {

struct NumberRange {
    uint64_t first = 0;
    uint64_t last = 0;  // a single number n is (n, n)
};

struct OptionalRange {
    uint64_t first = 0;
    bool hasLast = false;
    uint64_t last = 0;  // 0 when !hasLast
};

size_t parseNumberList(const std::string& text, std::vector<uint64_t>& out, size_t begin, size_t end);
size_t parseRangeList(const std::string& text, std::vector<NumberRange>& out, size_t begin, size_t end);
size_t parseOptionalRangeList(const std::string& text, char rangeChar, std::vector<OptionalRange>& out,
                              size_t begin, size_t end);
// Reads a range list into a bit set of at most maximum + 1 bits. Ranges
// above the maximum are clamped, or refused when `strict`. Reports go to `os`;
// after any report the bit set is empty and the result is false.
std::pair<bool, size_t> parseRangeBitSet(std::vector<bool>& bits, std::ostream& os, const std::string& name,
                                         const std::string& text, uint32_t maximum, bool strict, size_t begin,
                                         size_t end);

}  // namespace glr
