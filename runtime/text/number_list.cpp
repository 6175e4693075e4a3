/*
 * Reads comma-separated numbers and ranges into lists or a bit set. parseNumberList has its own
 * loop, while the two range readers share walkRanges and differ only in what their callbacks
 * append. These readers return where they stopped, which is the end argument when the list was
 * read through, and keep the items found before a stop. parseRangeBitSet builds on parseRangeList
 * and turns a stop or an unusable range into a message.
 */
#include "runtime/text/number_list.h"

#include "runtime/text/char_class.h"
#include "runtime/text/shown_text.h"
#include "runtime/text/word_scan.h"

namespace glr {

namespace {

bool atLimit(size_t pos, size_t limit, size_t end) {
    // A position may be the end argument itself, even npos, so this is asked before text[pos] is
    // read.
    return pos == end || pos >= limit;
}

// What follows a list item at `pos`: the end of the list, a comma with more
// after it, or a stop position.
struct AfterItem {
    bool more = false;
    size_t stop = 0;  // when !more
};

AfterItem afterItem(const std::string& text, size_t pos, size_t limit, size_t end) {
    if (atLimit(pos, limit, end)) return {false, end};
    if (text[pos] != ',' || pos + 1 >= limit) return {false, pos};  // a final comma is a stop too
    // With more set, stop holds the start of the next item, just after the comma.
    return {true, pos + 1};
}

// The walk shared by the range readers; `single(n)` and `range(n, m)` append.
template <typename Single, typename Range>
size_t walkRanges(const std::string& text, char rangeChar, size_t begin, size_t end, Single single,
                  Range range) {
    const size_t limit = scanLimit(text, end);
    size_t pos = begin;
    size_t comma = std::string::npos;  // the comma before the current item
    for (;;) {
        const NumberScan n = parseNumberPrefix(text, pos, end);
        if (!n.ok) {
            // A word that is not a number is reported at its own start; the comma is the answer
            // only when nothing follows it.
            if (n.length > 0) return n.start;
            return comma != std::string::npos ? comma : n.next;  // nothing after a comma
        }
        size_t p = n.next;
        // A range character of ',' is ignored, since the comma already separates items.
        if (!atLimit(p, limit, end) && text[p] == rangeChar && rangeChar != ',') {
            const NumberScan m = parseNumberPrefix(text, p + 1, end);
            if (!m.ok) {
                // The first number is kept although its range is incomplete: "3-x" appends 3 and
                // stops at 1, the range character.
                single(n.value);
                return p;
            }
            range(n.value, m.value);
            p = m.next;
        } else {
            single(n.value);
        }
        const AfterItem a = afterItem(text, p, limit, end);
        if (!a.more) return a.stop;
        comma = p;
        pos = a.stop;
    }
}

void writeHeading(std::ostream& os, const std::string& name, const std::string& echoed) {
    os << "Failed to parse " << name << ":-\n     " << escaped(echoed) << '\n';
}

}  // namespace

size_t parseNumberList(const std::string& text, std::vector<uint64_t>& out, size_t begin, size_t end) {
    const size_t limit = scanLimit(text, end);
    size_t pos = begin;
    size_t comma = std::string::npos;
    for (;;) {
        const NumberScan n = parseNumberPrefix(text, pos, end);
        if (!n.ok) {
            // Unlike walkRanges, this reader goes back to the comma for any bad item after one,
            // even when a word stands there.
            if (comma != std::string::npos) return comma;
            return n.length > 0 ? n.start : n.next;
        }
        out.push_back(n.value);
        const AfterItem a = afterItem(text, n.next, limit, end);
        if (!a.more) return a.stop;
        comma = n.next;
        pos = a.stop;
    }
}

// A single number n becomes the range n to n. The order of the bounds is not checked, so "9-3" is
// stored as it stands.
size_t parseRangeList(const std::string& text, std::vector<NumberRange>& out, size_t begin, size_t end) {
    return walkRanges(
        text, '-', begin, end,
        [&](uint64_t n) {
            out.push_back({n, n});
        },
        [&](uint64_t n, uint64_t m) {
            out.push_back({n, m});
        });
}

// The flag keeps "5" apart from "5-5"; the 0 stored beside a false flag carries no meaning.
size_t parseOptionalRangeList(const std::string& text, char rangeChar, std::vector<OptionalRange>& out,
                              size_t begin, size_t end) {
    return walkRanges(
        text, rangeChar, begin, end,
        [&](uint64_t n) {
            out.push_back({n, false, 0});
        },
        [&](uint64_t n, uint64_t m) {
            out.push_back({n, true, m});
        });
}

std::pair<bool, size_t> parseRangeBitSet(std::vector<bool>& bits, std::ostream& os, const std::string& name,
                                         const std::string& text, uint32_t maximum, bool strict, size_t begin,
                                         size_t end) {
    // Cleared at the start, so a syntax error also leaves the caller with an empty set.
    bits.clear();
    std::vector<NumberRange> ranges;
    const size_t stop = parseRangeList(text, ranges, begin, end);
    const std::string echoed = clampedSubstr(text, begin, end == std::string::npos ? end : end - begin);
    // A complete list gives back the end argument or npos; any other position is a syntax error,
    // shown with a caret counted from begin.
    if (stop != end && stop != std::string::npos) {
        writeHeading(os, name, echoed);
        os << "     " << escapedIndent(echoed, stop - begin) << "^\n"
           << "Expecting a list of numbers like:-\n"
           << "     1-10, 15, 22-23\n";
        return {false, stop};
    }
    bool reported = false;
    for (NumberRange r : ranges) {
        if (r.last < r.first) {
            writeHeading(os, name, echoed);
            os << "The range " << std::to_string(r.first) << '-' << std::to_string(r.last)
               << " is not an ascending range.\n";
            reported = true;
            // The loop goes on after a bad range, so one call reports every bad range in the list.
            continue;
        }
        if (r.last > maximum) {
            if (strict) {
                writeHeading(os, name, echoed);
                os << "The range " << std::to_string(r.first);
                if (r.last != r.first) os << '-' << std::to_string(r.last);
                os << " specifies a maximum greater than " << std::to_string(maximum) << ".\n";
                reported = true;
                continue;
            }
            // Without strict the range is cut to the maximum: with a maximum of 10, "8-20" sets 8
            // to 10, and "15-20" shrinks to bit 10 alone.
            r.last = maximum;
            if (r.first > maximum) r.first = maximum;
        }
        if (reported) continue;
        // The set grows only to the highest bit used, so "1-3" gives four elements, with bit 0
        // false. A caller must check the size before it tests a bit. At this point r.last is at
        // most the 32-bit maximum, so adding 1 cannot overflow.
        if (bits.size() < r.last + 1) bits.resize(r.last + 1);
        for (uint64_t b = r.first; b <= r.last; ++b) bits[b] = true;
    }
    // Ranges accepted before the first bad one have already set bits, and these must not reach the
    // caller.
    if (reported) bits.clear();
    return {!reported, stop};
}

}  // namespace glr
