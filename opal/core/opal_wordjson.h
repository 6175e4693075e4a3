#pragma once
// The WordJSON encoding: every value starts with a header word whose top four
// (for some kinds top eight) bits give its kind, and whose size in words
// follows from the header alone.

#include <cstdint>

#include "opal/core/opal_key.h"
#include "opal/core/opal_value.h"

namespace opal {
namespace r0main {
namespace wordjson {

constexpr uint64_t kNull = 0xCD00000000000000ULL;
constexpr uint64_t kFalse = 0xCE00000000000000ULL;
constexpr uint64_t kTrue = 0xCF00000000000000ULL;
constexpr uint64_t kU64Header = 0xC000000000000000ULL;
constexpr uint64_t kS64Header = 0xC100000000000000ULL;
constexpr uint64_t kDoubleHeader = 0xCA00000000000000ULL;
constexpr uint64_t kByteArrayHeader = 0xCB00000000000000ULL;
constexpr uint64_t kLongStringHeader = 0xCC00000000000000ULL;
constexpr uint64_t kShortStringHeader = 0x2000000000000000ULL;
constexpr uint64_t kU64ArrayHeader = 0x8000000000000000ULL;
constexpr uint64_t kArrayHeader = 0xA000000000000000ULL;
constexpr uint64_t kObjectHeader = 0xB000000000000000ULL;
// The header of a container or message that is not closed yet.
constexpr uint64_t kPlaceholder = 0xC9FFFFFFFFFFFFFFULL;
constexpr uint64_t kRequestHeader = 0xE000000000000000ULL;
constexpr uint64_t kNotificationHeader = 0xE100000000000000ULL;
constexpr uint64_t kResponseHeader = 0xE200000000000000ULL;
constexpr uint64_t kMessageVersion = 0x0020000000000000ULL;
constexpr uint64_t kMaxMessageWords = (uint64_t{1} << 48) - 1;

constexpr uint64_t kLow48 = 0x0000FFFFFFFFFFFFULL;
constexpr uint64_t kLow56 = 0x00FFFFFFFFFFFFFFULL;
constexpr uint64_t kLow60 = 0x0FFFFFFFFFFFFFFFULL;

constexpr unsigned topNibble(uint64_t word) {
    return static_cast<unsigned>(word >> 60);
}
constexpr unsigned topByte(uint64_t word) {
    return static_cast<unsigned>(word >> 56);
}

// The key "__u8a" of the Object that carries a ByteArray.
constexpr OpalPreEncodedKey kByteArrayKey("__u8a");
static_assert(kByteArrayKey.word(0) == 0x20006138755F5F05ULL, "__u8a key word");
static_assert(OpalPreEncodedKey("instId").word(0) == 0x20644974736E6906ULL, "instId key word");

// The one-word kinds that make up most members, each tested by one
// unsigned comparison of the word shifted by a multiple of 2^60: inline
// numbers (T 0xF, 0x0 and 0x1), inline NumberU64 (T 0xF and 0x0) and short
// strings (T 0x2 to 0x7).
constexpr uint64_t kNibble = uint64_t{1} << 60;
constexpr bool isInlineNumber(uint64_t word) {
    return word + kNibble < 3 * kNibble;
}
constexpr bool isInlineU64(uint64_t word) {
    return word + kNibble < 2 * kNibble;
}
constexpr bool isShortString(uint64_t word) {
    return word - 2 * kNibble < 6 * kNibble;
}
// A short string of at most 7 characters: a member name of one word.
constexpr bool isOneWordString(uint64_t word) {
    return isShortString(word) && (word & 0xF8) == 0;
}
// An Array or Object header (T 0xA or 0xB), sized by its low 56 bits.
constexpr bool isContainer(uint64_t word) {
    return (word >> 61) == 5;
}
constexpr uint64_t shortStringWords(uint64_t word) {
    return (word & 0xFF) / 8 + 1;
}
static_assert(isInlineNumber(0) && isInlineNumber(~uint64_t{0}) && isInlineNumber(0x1FFFFFFFFFFFFFFFULL) &&
                  !isInlineNumber(0x2000000000000000ULL) && !isInlineNumber(0xEFFFFFFFFFFFFFFFULL),
              "inline numbers are T 0xF, 0x0 and 0x1");
static_assert(isInlineU64(0xF000000000000000ULL) && isInlineU64(0x0FFFFFFFFFFFFFFFULL) &&
                  !isInlineU64(0x1000000000000000ULL) && !isInlineU64(0xEFFFFFFFFFFFFFFFULL),
              "inline NumberU64 is T 0xF and 0x0");
static_assert(isContainer(0xA000000000000000ULL) && isContainer(0xBFFFFFFFFFFFFFFFULL) &&
                  !isContainer(0x9FFFFFFFFFFFFFFFULL) && !isContainer(0xC000000000000000ULL),
              "containers are T 0xA and 0xB");
static_assert(isShortString(0x2000000000000000ULL) && isShortString(0x7FFFFFFFFFFFFFFFULL) &&
                  !isShortString(0x1FFFFFFFFFFFFFFFULL) && !isShortString(0x8000000000000000ULL),
              "short strings are T 0x2 to 0x7");

// Number of words of the words that hold n bytes.
constexpr uint64_t wordsForBytes(uint64_t n) {
    return n / 8 + (n % 8 != 0);
}

}  // namespace wordjson

// The rare part of getWordJsonValueSize: T 0x9 (sized though not produced)
// and the codes not in use (which throw); any other header is sized as
// getWordJsonValueSize does.
uint64_t getWordJsonTaggedValueSize(uint64_t header);

// Size in words of the value whose header word is given; throws
// OpalErrorWordJsonEncodingError for header codes that are not in use.
// Every code in use is sized here, inline: finding a member skips many.
inline uint64_t getWordJsonValueSize(uint64_t header) {
    switch (wordjson::topNibble(header)) {
        case 0x0:
        case 0x1:
        case 0xF:
            return 1;
        case 0x2:
        case 0x3:
        case 0x4:
        case 0x5:
        case 0x6:
        case 0x7:
            return (header & 0xFF) / 8 + 1;
        case 0x8:
            return (header & wordjson::kLow56) + 1;
        case 0xA:
        case 0xB:
            return header & wordjson::kLow56;
        case 0xC:
            switch (wordjson::topByte(header)) {
                case 0xC0:
                case 0xC1:
                case 0xCA:
                    return 2;
                case 0xCB:
                case 0xCC:
                    return wordjson::wordsForBytes(header & wordjson::kLow56) + 1;
                case 0xCD:
                case 0xCE:
                case 0xCF:
                    return 1;
                default:
                    return getWordJsonTaggedValueSize(header);
            }
        case 0xE:
            return header & wordjson::kLow48;
        default:
            return getWordJsonTaggedValueSize(header);
    }
}
// OpalValue type number of the value whose header word is given; stricter
// than the size: every code not in use throws.
OpalValue::Type getWordJsonValueType(uint64_t header);
// OpalValue::typeName of getWordJsonValueType.
const char* wordJsonTypeName(uint64_t header);

}  // namespace r0main
}  // namespace opal
