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

constexpr unsigned topNibble(uint64_t word) { return static_cast<unsigned>(word >> 60); }
constexpr unsigned topByte(uint64_t word) { return static_cast<unsigned>(word >> 56); }

// The key "__u8a" of the Object that carries a ByteArray.
constexpr OpalPreEncodedKey kByteArrayKey("__u8a");
static_assert(kByteArrayKey.word(0) == 0x20006138755F5F05ULL, "__u8a key word");
static_assert(OpalPreEncodedKey("instId").word(0) == 0x20644974736E6906ULL, "instId key word");

// Number of words of the words that hold n bytes.
constexpr uint64_t wordsForBytes(uint64_t n) { return n / 8 + (n % 8 != 0); }

}  // namespace wordjson

// getWordJsonValueSize for the kinds from T 0x8 to 0xE.
uint64_t getWordJsonTaggedValueSize(uint64_t header);

// Size in words of the value whose header word is given; throws
// OpalErrorWordJsonEncodingError for header codes that are not in use.
// Inline numbers and short strings, the common members, are sized here.
inline uint64_t getWordJsonValueSize(uint64_t header) {
  const unsigned t = wordjson::topNibble(header);
  if (t <= 0x1 || t == 0xF) return 1;
  if (t <= 0x7) return (header & 0xFF) / 8 + 1;
  return getWordJsonTaggedValueSize(header);
}
// OpalValue type number of the value whose header word is given; stricter
// than the size: every code not in use throws.
OpalValue::Type getWordJsonValueType(uint64_t header);
// OpalValue::typeName of getWordJsonValueType.
const char* wordJsonTypeName(uint64_t header);

}  // namespace r0main
}  // namespace opal
