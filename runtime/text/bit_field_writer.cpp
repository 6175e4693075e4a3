// Debugging and canonical writers of bit-field mappings.
#include "runtime/text/bit_field_mapping.h"

#include "runtime/text/char_class.h"
#include "runtime/text/print_hex.h"

namespace glr {

namespace {

// " msb:TEXT(0x...)" or " msb:(null)" for one bit expression of a raw scan.
void writeRefExpression(std::ostream& os, const char* label, const std::string& text, size_t begin,
                        size_t length, bool isNumber, uint64_t value) {
    os << label;
    // An expression with no characters, such as that of "A[]", is shown as (null) rather than left
    // out.
    if (length == 0) {
        os << "(null)";
        return;
    }
    os << clampedSubstr(text, begin, length);
    if (isNumber) {
        os << '(';
        printHex64(os, value) << ')';
    }
}

}  // namespace

void writeBitFieldRef(const BitFieldRef& ref, std::ostream& os, const std::string& text) {
    if (ref.hasRange) os << "bitspec: ";
    // "A[7" gives "mismatched: field:A msb:7": the scan stopped before converting the number, so
    // no value in parentheses follows.
    if (ref.bracketOpen) os << "mismatched: ";
    if (ref.hasName) {
        os << "field:";
        if (ref.nameLength == 0)
            os << "(null)";
        else
            os << clampedSubstr(text, ref.nameBegin, ref.nameLength);
    }
    if (ref.hasMsb)
        writeRefExpression(os, " msb:", text, ref.msbBegin, ref.msbLength, ref.msbIsNumber, ref.msbValue);
    if (ref.hasLsb)
        writeRefExpression(os, " lsb:", text, ref.lsbBegin, ref.lsbLength, ref.lsbIsNumber, ref.lsbValue);
    // When the scan runs out of text, next is its end argument, which is the text's size or npos
    // for a whole-text scan; otherwise the unread rest is shown.
    if (ref.next != text.size() && ref.next != std::string::npos) {
        os << " trailing:" << clampedSubstr(text, ref.next, std::string::npos);
    }
}

void writeBitFieldPart(const BitFieldPart& part, std::ostream& os, const std::string& text) {
    // An absent part writes nothing, which lets the callers write a half-read mapping without
    // checking each name.
    if (!part.present) return;
    if (part.isNumber)
        printHex64(os, part.value);
    else
        os << clampedSubstr(text, part.begin, part.length);
}

void writeBitFieldSide(const BitFieldSide& side, std::ostream& os, const std::string& text) {
    writeBitFieldPart(side.name, os, text);
    // parseBitFieldSide fills lsb only after msb, so without an msb there is no selector to write.
    if (!side.msb.present) return;
    os << '[';
    writeBitFieldPart(side.msb, os, text);
    if (side.lsb.present) {
        os << ':';
        writeBitFieldPart(side.lsb, os, text);
    }
    os << ']';
}

void writeBitFieldMapping(const BitFieldMapping& mapping, std::ostream& os, const std::string& text) {
    // A side counts as read once its name is present. With only "A" read on the left, the result
    // is "partial:[A=]".
    const bool complete = mapping.left.name.present && mapping.right.name.present;
    if (!complete) os << "partial:[";
    writeBitFieldSide(mapping.left, os, text);
    os << '=';
    writeBitFieldSide(mapping.right, os, text);
    if (!complete) os << ']';
}

void writeBitFieldMappingList(const std::vector<BitFieldMapping>& list, std::ostream& os,
                              const std::string& text) {
    for (size_t i = 0; i < list.size(); ++i) {
        // The blank after the comma is skipped when the list is read again.
        if (i > 0) os << ", ";
        writeBitFieldMapping(list[i], os, text);
    }
}

}  // namespace glr
