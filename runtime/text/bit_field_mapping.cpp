/*
 * Reads bit-field mappings in one forward pass, nested from list to mapping to side to raw scan.
 * parseBitFieldRef only records positions and reports nothing; parseBitFieldSide turns the record
 * into errors or filled parts, and each level hands its stop position to the next. In
 * "DST[7:0]=SRC[15:8], FLAG=CTRL[3]" the left side stops at 8, the '=', the right side starts at 9
 * and stops at 18, the ',', and the next mapping starts at 19. A stop position equal to the end
 * argument means nothing is left.
 */
#include "runtime/text/bit_field_mapping.h"

#include "runtime/text/char_class.h"
#include "runtime/text/number_syntax.h"
#include "runtime/text/shown_text.h"

namespace glr {

namespace {

// A ':' does not end a name, so "A:1" is read as one name.
bool endsName(char c) {
    return c == '[' || c == ',' || c == '=' || c == ']' || isBlankChar(c);
}

// Scans one bit expression from `pos` up to ':' (when `colonEnds`) or ']' at
// bracket depth 0, counting its length up to its last non-blank character.
// Returns the stopping position, or `limit` when the selector stays open.
size_t scanBitExpression(const std::string& text, size_t pos, size_t limit, bool colonEnds, size_t& length) {
    const size_t begin = pos;
    unsigned long depth = 0;
    length = 0;
    for (; pos < limit; ++pos) {
        const char c = text[pos];
        // Tested before the depth changes, so the ']' that closes the selector does not take depth
        // below 0, and a ':' inside nested brackets is part of the expression.
        if (depth == 0 && (c == ']' || (colonEnds && c == ':'))) return pos;
        if (c == '[') ++depth;
        if (c == ']') --depth;
        // "a[1] :" gives length 4: the blank before ':' is passed over but not counted.
        if (!isBlankChar(c)) length = pos + 1 - begin;
    }
    return limit;
}

}  // namespace

void BitFieldPart::parse(const std::string& text, size_t begin_, size_t length_) {
    present = true;
    begin = begin_;
    length = length_;
    isNumber = readWholeNumber(text, begin, length, value);
    if (!isNumber) value = 0;
}

BitFieldRef parseBitFieldRef(const std::string& text, size_t begin, size_t end) {
    BitFieldRef r;
    // The returns taken when the text runs out leave next at this value.
    r.nameBegin = r.msbBegin = r.lsbBegin = r.next = end;
    const size_t limit = scanLimit(text, end);
    size_t pos = begin < limit ? skipBlanks(text, begin, limit) : limit;
    if (pos >= limit) return r;
    // Set even when the name turns out empty, as in "[3]"; nameLength tells the two apart.
    r.hasName = true;
    r.nameBegin = pos;
    while (pos < limit && !endsName(text[pos])) ++pos;
    r.nameLength = pos - r.nameBegin;
    if (pos >= limit) return r;
    pos = skipBlanks(text, pos, limit);
    if (pos >= limit) return r;
    if (text[pos] != '[') {
        r.next = pos;
        return r;
    }
    // Cleared only once the closing ']' is found, so each return in between leaves the selector
    // marked open.
    r.bracketOpen = true;
    pos = skipBlanks(text, pos + 1, limit);
    if (pos >= limit) return r;
    r.hasMsb = true;
    r.msbBegin = pos;
    pos = scanBitExpression(text, pos, limit, true, r.msbLength);
    if (pos >= limit) return r;
    r.msbIsNumber = readWholeNumber(text, r.msbBegin, r.msbLength, r.msbValue);
    if (text[pos] == ':') {
        r.hasLsb = true;
        pos = skipBlanks(text, pos + 1, limit);
        if (pos >= limit) return r;
        r.lsbBegin = pos;
        pos = scanBitExpression(text, pos, limit, false, r.lsbLength);
        if (pos >= limit) return r;
        r.lsbIsNumber = readWholeNumber(text, r.lsbBegin, r.lsbLength, r.lsbValue);
    } else {
        // A single bit such as "[3]" has no LSB expression; the position is that of the ']'.
        r.lsbBegin = pos;
    }
    r.hasRange = true;
    r.bracketOpen = false;
    pos = skipBlanks(text, pos + 1, limit);
    r.next = pos < limit ? pos : end;
    return r;
}

namespace {

// Writes the message, the whole text (escaped) and a caret line; returns the
// failure result for a caret at `caret` (already clamped to the text).
std::pair<bool, size_t> reportAt(std::ostream& os, const std::string& text, const char* message, size_t caret,
                                 size_t atTextEnd) {
    os << message << ":-\n    " << escaped(text) << "\n    " << escapedIndent(text, caret) << "^-- HERE\n";
    // A caret at the text's end is handed back as the end argument, which may lie past it, so
    // callers can compare with end.
    return {false, caret == text.size() ? atTextEnd : caret};
}

size_t clampToText(const std::string& text, size_t pos) {
    return pos < text.size() ? pos : text.size();
}

}  // namespace

std::pair<bool, size_t> parseBitFieldSide(std::ostream& os, const std::string& text, BitFieldSide& side,
                                          size_t begin, size_t end) {
    const BitFieldRef r = parseBitFieldRef(text, begin, end);
    // Checked first, because an open selector may have an empty expression too. next is still end
    // here, so the caret goes there, or to the text's end if that comes sooner.
    if (r.bracketOpen) return reportAt(os, text, "Expected ']'", clampToText(text, r.next), end);
    if (r.nameLength == 0)
        return reportAt(os, text, "Expected a field name", clampToText(text, r.nameBegin), end);
    side.name.parse(text, r.nameBegin, r.nameLength);
    if (!r.hasRange && !r.hasMsb) return {true, r.next};
    // Empty for "A[]" and for "A[:3]".
    if (r.msbLength == 0) {
        return reportAt(os, text, "Field's MSB expression should be non-zero in length",
                        clampToText(text, r.msbBegin), end);
    }
    side.msb.parse(text, r.msbBegin, r.msbLength);
    if (r.hasLsb) {
        if (r.lsbLength == 0) {
            return reportAt(os, text, "Field's LSB expression should be non-zero in length",
                            clampToText(text, r.lsbBegin), end);
        }
        side.lsb.parse(text, r.lsbBegin, r.lsbLength);
    }
    return {true, r.next};
}

std::pair<bool, size_t> parseBitFieldMapping(std::ostream& os, const std::string& text,
                                             BitFieldMapping& mapping, size_t begin, size_t end) {
    const auto left = parseBitFieldSide(os, text, mapping.left, begin, end);
    if (!left.first) return left;
    const size_t next = left.second;
    // Has to come before text[next] is read, since end may lie past the text.
    if (next == end)
        return reportAt(os, text, "Expected '=' but found end of string!", clampToText(text, next), next);
    if (text[next] == '=') return parseBitFieldSide(os, text, mapping.right, next + 1, end);
    return reportAt(os, text, "Expected '='", next, end);
}

std::pair<bool, size_t> parseBitFieldMappingList(std::ostream& os, const std::string& text,
                                                 std::vector<BitFieldMapping>& out, size_t begin,
                                                 size_t end) {
    size_t pos = begin;
    for (;;) {
        // Fresh each round, so a mapping that fails is dropped and out gains only whole ones.
        BitFieldMapping mapping;
        const auto r = parseBitFieldMapping(os, text, mapping, pos, end);
        if (!r.first) return r;
        out.push_back(mapping);
        if (r.second == end) return {true, end};
        if (text[r.second] != ',') return r;
        // A trailing comma is an error: the next round finds no name and reports "Expected a field
        // name".
        pos = r.second + 1;
    }
}

}  // namespace glr
