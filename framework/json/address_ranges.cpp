/*
 * Turns JSON text into a sorted list of address ranges and explains rejected input on the error
 * stream. parseAddressRanges parses the text, hands each array element to readElement, sorts what
 * was accepted and then looks for overlaps. A bad element or an overlap clears ok without stopping
 * the work, so one call can report several problems; text that does not parse or is not an array
 * ends it at once.
 */
#include "framework/json/address_ranges.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "framework/json/json_object_checker.h"
#include "framework/json/json_string_reader.h"
#include "framework/json/json_writer.h"
#include "runtime/text/print_hex.h"
#include "runtime/text/shown_text.h"
#include "runtime/text/string_helpers.h"

using loom::JSONValue;

namespace {

void writeJSON(std::ostream& errors, const JSONValue& value) {
    loom::JSONStreamWriter writer(false, true);
    writer.write(errors, value);
}

void writeRange(std::ostream& errors, uint64_t begin, uint64_t size) {
    errors << "{\"begin\": ";
    glr::printHex64(errors, begin);
    errors << ", \"size\": ";
    glr::printHex64(errors, size);
    errors << "}";
}

// The size cannot wrap to 0 for ranges from readElement: they were made from a 64-bit size of at
// least 1, and this gives it back.
void writeRange(std::ostream& errors, const AddressRange& range) {
    writeRange(errors, range.begin, range.end_incl - range.begin + 1);
}

void writeFormatError(std::ostream& errors, const std::string& text, const std::string& readerErrors) {
    errors << "Format of range list is not correct!:\n"
           << glr::escaped(text) << '\n'
           << readerErrors << '\n'
           << "Example of correct format:\n"
           << "[{\"begin\":0x2f0000',\"size\":0x1000},{\"begin\":0x4f0000',\"size\":0x2000}]\n";
}

// Checks one list element; appends its range when it is sound.
bool readElement(const JSONValue& element, std::ostream& errors, std::vector<AddressRange>& ranges) {
    JSONObjectChecker checker("range", element, errors);
    uint64_t begin = 0;
    uint64_t size = 0;
    checker.requireU64("begin", "the first address of the range", begin);
    checker.requireU64("size", "the size of the range", size);
    if (!checker.reportRemaining()) {
        errors << " in object: ";
        writeJSON(errors, element);
        errors << '\n';
        return false;
    }
    if (size == 0) {
        errors << "Empty range :";
        writeRange(errors, begin, 0);
        errors << '\n';
        return false;
    }
    // Testing size - 1 against the room above begin avoids a sum that could wrap; size is at least
    // 1 here. With begin 0xfffffffffffff000, size 0x1000 compares 0xfff with 0xfff and passes,
    // ending on the top address, while 0x1001 is refused.
    if (size - 1 > std::numeric_limits<uint64_t>::max() - begin) {
        errors << "Error end_incl (begin + size -1) overflow. Expected value in [0, 0xffffffffffffffff] in "
                  "object: ";
        writeJSON(errors, element);
        errors << '\n';
        return false;
    }
    ranges.push_back({begin, begin + (size - 1)});
    return true;
}

// Reports every overlapping pair of the sorted ranges.
bool checkOverlaps(const std::vector<AddressRange>& ranges, std::ostream& errors) {
    bool ok = true;
    for (auto a = ranges.begin(); a != ranges.end(); ++a) {
        // The ranges are sorted by begin, so the first b that starts beyond a's end rules out the
        // later ones too. Ends are inclusive: 0x1000-0x1fff and 0x2000-0x2fff are neighbours, not
        // an overlap.
        for (auto b = a + 1; b != ranges.end() && b->begin <= a->end_incl; ++b) {
            errors << "Ranges: ";
            writeRange(errors, *a);
            errors << " and ";
            writeRange(errors, *b);
            errors << " are overlapping. Ranges should not have common intersection!\n";
            ok = false;
        }
    }
    return ok;
}

}  // namespace

AddressRangeParseResult parseAddressRanges(const std::string& text, std::ostream& errors) {
    AddressRangeParseResult result;
    std::string trimmed = text;
    glr::trimWhitespace(trimmed);
    // The trimmed copy serves this test alone; the reader gets the untouched text.
    if (trimmed.empty()) {
        result.ok = true;
        return result;
    }
    loom::JSONStringReader reader(text.c_str(), text.c_str() + std::strlen(text.c_str()));
    JSONValue list;
    if (!reader.parse(list, false)) {
        writeFormatError(errors, text, reader.errorText());
        return result;
    }
    if (list.getType() != JSONValue::Array) {
        errors << "Ranges should be a JSON array inside square brackets []. Example: "
                  "[{\"begin\":0x1000, \"size\":0x0100}]\n";
        return result;
    }
    result.ok = true;
    for (auto it = list.arrayBegin(); it != list.arrayEnd(); ++it) {
        if (!readElement(*it, errors, result.ranges)) result.ok = false;
    }
    std::sort(result.ranges.begin(), result.ranges.end(), [](const AddressRange& x, const AddressRange& y) {
        return x.begin != y.begin ? x.begin < y.begin : x.end_incl < y.end_incl;
    });
    if (!checkOverlaps(result.ranges, errors)) result.ok = false;
    return result;
}
