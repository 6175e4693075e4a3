/*
 * Prints sets of numbers as descending ranges. writeBitRanges scans a whole mask at once, while
 * RangeListPrinter receives one presence flag per call and keeps the open range between calls.
 */
#include "runtime/text/range_writer.h"

namespace glr {

namespace {

// "from" alone or "from-to", in decimal whatever the stream's flags.
void writeSpan(std::ostream& os, int64_t from, int64_t to) {
    os << std::to_string(from);
    if (to != from) os << '-' << std::to_string(to);
}

}  // namespace

void writeBitRanges(std::ostream& os, uint64_t mask) {
    const char* separator = "";
    int runStart = -1;
    for (int bit = 63; bit >= 0; --bit) {
        const bool set = (mask >> bit) & 1u;
        if (set && runStart < 0) runStart = bit;
        if (!set && runStart >= 0) {
            os << separator;
            writeSpan(os, runStart, bit + 1);
            separator = ", ";
            runStart = -1;
        }
    }
    // A run reaching bit 0 has no clear bit below it to end it.
    if (runStart >= 0) {
        os << separator;
        writeSpan(os, runStart, 0);
    }
}

void RangeListPrinter::writeRange(int32_t from, int32_t to) {
    os_ << separator_;
    writeSpan(os_, from, to);
    separator_ = ", ";
}

void RangeListPrinter::add(bool present) {
    if (countDown_ <= 0) return;
    const int32_t v = --countDown_;
    const bool open = rangeStart_ != kNoRange;
    if (present) {
        if (!open) rangeStart_ = v;
        // Value 0 is the last one, so an open range must be written now. With count 4, the flags
        // true, true, false, true print "3-2, 0".
        if (v == 0) writeRange(rangeStart_, 0);
    } else if (open) {
        writeRange(rangeStart_, v + 1);
        rangeStart_ = kNoRange;
    }
}

}  // namespace glr
