/*
 * Classifies a WordJSON value from its header word alone, so no payload has to be present: the
 * size codes the inline function passes on, the OpalValue type, and the errors for codes not in
 * use. The lookups test the top nibble first and go on to the top byte where the nibble does not
 * settle the kind.
 */
#include "opal/core/opal_wordjson.h"

#include <cstdio>

#include "opal/core/opal_error_exception.h"

namespace opal {
namespace r0main {

using namespace wordjson;

namespace {

[[noreturn]] void throwInvalidHeader(const char* which, uint64_t header) {
    char text[80];
    std::snprintf(text, sizeof text, "Invalid %s in uint64_t 0x%llX.", which,
                  static_cast<unsigned long long>(header));
    throw OpalErrorWordJsonEncodingError(text);
}

}  // namespace

uint64_t getWordJsonTaggedValueSize(uint64_t header) {
    switch (topNibble(header)) {
        case 0x9:
            // The low 56 bits count bytes, and adding 15 both rounds up and includes the header: 9
            // bytes give 24 / 8 = 3 words, 0 bytes give 1.
            return ((header & kLow56) + 15) / 8;
        case 0xC:
            // Must throw before the call below: getWordJsonValueSize sends these codes back here,
            // so the two would call each other endlessly.
            if (topByte(header) >= 0xC2 && topByte(header) <= 0xC9) throwInvalidHeader("MSB8", header);
            return getWordJsonValueSize(header);
        case 0xD:
            throwInvalidHeader("MSB4", header);
        default:
            return getWordJsonValueSize(header);
    }
}

OpalValue::Type getWordJsonValueType(uint64_t header) {
    switch (topNibble(header)) {
        case 0x0:
        case 0xF:
            return OpalValue::NumberU64;
        case 0x1:
            return OpalValue::NumberS64;
        case 0x2:
        case 0x3:
        case 0x4:
        case 0x5:
        case 0x6:
        case 0x7:
            return OpalValue::String;
        case 0x9:
        case 0xD:
            throwInvalidHeader("MSB4", header);
        case 0xE:
            return OpalValue::Message;
        default:
            break;
    }
    // Kinds 0x8, 0xA and 0xB need a zero second nibble here, which sizing ignores: top byte 0x81
    // has a size but no type.
    switch (topByte(header)) {
        case 0x80:
            return OpalValue::U64Array;
        case 0xA0:
            return OpalValue::Array;
        case 0xB0:
            return OpalValue::Object;
        case 0xC0:
            return OpalValue::NumberU64;
        case 0xC1:
            return OpalValue::NumberS64;
        case 0xCA:
            return OpalValue::NumberDouble;
        case 0xCB:
            return OpalValue::ByteArray;
        case 0xCC:
            return OpalValue::String;
        case 0xCD:
            return OpalValue::Null;
        case 0xCE:
        case 0xCF:
            return OpalValue::Boolean;
        default:
            throwInvalidHeader("MSB8", header);
    }
}

const char* wordJsonTypeName(uint64_t header) {
    return OpalValue::typeName(getWordJsonValueType(header));
}

}  // namespace r0main
}  // namespace opal
