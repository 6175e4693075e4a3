// Writers that print a set of numbers compactly as descending ranges, such
// as "63-60, 5, 0".
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

namespace glr {

// Writes the set bits of `mask` from 63 down to 0 as ranges; a zero mask
// writes nothing.
void writeBitRanges(std::ostream& os, uint64_t mask);

// Prints the values count - 1 down to 0 that are present, one add() call per
// value in that order. The caller writes any brackets around the list.
class RangeListPrinter {
public:
    RangeListPrinter(std::ostream& os, int32_t count) : os_(os), countDown_(count) {}
    // Calls beyond the announced count are ignored.
    void add(bool present);

private:
    static constexpr int32_t kNoRange = INT32_MIN;

    void writeRange(int32_t from, int32_t to);

    std::ostream& os_;
    std::string separator_;
    int32_t countDown_;
    int32_t rangeStart_ = kNoRange;
};

}  // namespace glr
