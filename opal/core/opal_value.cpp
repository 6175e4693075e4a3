/*
 * Builds, converts and unpacks a tagged value made of a type, a 64-bit number and a byte payload.
 * Booleans and numbers live in the number, doubles as their raw bits; strings, byte and word
 * arrays and encoded arrays, objects and messages live in the payload. The getAs methods convert
 * strictly and throw OpalErrorTypeMismatch on a poor fit, whereas toBool, toU64 and toDataWords
 * accept any type and fall back to a plain result.
 */
#include "opal/core/opal_value.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "opal/core/opal_error_exception.h"
#include "opal/core/opal_text_utils.h"
#include "opal/core/opal_wordjson_reader.h"

namespace opal {
namespace r0main {

namespace {

// Indexed by the type tag, so the order must follow the enumerators up to Message.
const char* const kTypeNames[] = {"Null",      "Boolean",  "NumberU64", "NumberS64", "NumberDouble", "String",
                                  "ByteArray", "U64Array", "Array",     "Object",    "Message"};

double bitsToDouble(uint64_t bits) {
    double value;
    // Copying the bytes is the defined way to reinterpret them; a pointer cast would break the
    // aliasing rules.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

uint64_t doubleToBits(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Rounds to nearest; 0 outside 0 to 2^64 (and for NaN), 2^64 saturates.
uint64_t roundToU64(double x) {
    // Halves go up: 2.5 becomes 3.
    const double r = std::floor(x + 0.5);
    // Written as a negated range so that NaN, which fails both comparisons, also returns 0.
    if (!(r >= 0.0 && r <= 18446744073709551616.0)) return 0;
    // Converting 2^64 itself to uint64_t would be undefined, so it is caught before the cast.
    if (r >= 18446744073709551616.0) return UINT64_MAX;
    return static_cast<uint64_t>(r);
}

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Whether only white space follows position p of text.
bool onlySpaceFrom(const std::string& text, const char* p) {
    // The end comes from the size, not from a terminator, so an embedded null character counts as
    // trailing text and the number is refused.
    const char* end = text.c_str() + text.size();
    while (p < end && isSpace(*p)) ++p;
    return p == end;
}

// Reads an integer first and turns to a double only if that stops at a fraction or exponent.
// "0x10" gives 16 and "2.6" gives 3; text that is no number, or has other characters after it,
// gives 0.
uint64_t parseU64Text(const std::string& text) {
    const char* begin = text.c_str();
    char* stop = nullptr;
    errno = 0;
    const uint64_t integer = std::strtoull(begin, &stop, 0);
    // strchr also finds the terminator of its list, so the end of the text has to be ruled out
    // first.
    if (*stop && std::strchr(".eEpP", *stop)) {
        errno = 0;
        const double real = std::strtod(begin, &stop);
        if (errno == 0 && onlySpaceFrom(text, stop)) return roundToU64(real);
        return 0;
    }
    // strtoull reports overflow through errno alone, which is why errno is cleared before the
    // call. An unmoved stop means there were no digits.
    if (errno == 0 && stop != begin && onlySpaceFrom(text, stop)) return integer;
    return 0;
}

uint64_t loadWord(const char* bytes) {
    uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

}  // namespace

OpalValue::OpalValue(OpalWordJsonReader& reader) {
    reader.readValue(*this);
}

// Chosen for a const reader, on which only the const readValueAt can be called.
OpalValue::OpalValue(const OpalWordJsonReader& reader) {
    reader.readValueAt(*this);
}

void OpalValue::setDouble(double value) {
    assign(NumberDouble, doubleToBits(value));
}

OpalValue OpalValue::fromBool(bool value) {
    return OpalValue(Boolean, uint64_t{value ? 1u : 0u});
}
OpalValue OpalValue::fromU64(uint64_t value) {
    return OpalValue(NumberU64, value);
}
OpalValue OpalValue::fromS64(int64_t value) {
    // A negative number keeps its two's complement bits, so -1 is stored with all 64 bits set.
    return OpalValue(NumberS64, static_cast<uint64_t>(value));
}
OpalValue OpalValue::fromDouble(double value) {
    return OpalValue(NumberDouble, doubleToBits(value));
}
OpalValue OpalValue::fromString(std::string text) {
    return OpalValue(String, std::move(text));
}

OpalValue OpalValue::fromByteArray(const std::vector<uint8_t>& bytes) {
    return OpalValue(ByteArray, std::string(bytes.begin(), bytes.end()));
}

OpalValue OpalValue::fromU64Array(const std::vector<uint64_t>& words) {
    std::string payload(words.size() * 8, '\0');
    // The words are stored in the machine's byte order. An empty vector may have a null data
    // pointer, which memcpy must not be given.
    if (!words.empty()) std::memcpy(&payload[0], words.data(), payload.size());
    return OpalValue(U64Array, std::move(payload));
}

void OpalValue::setU64Array(const std::vector<uint64_t>& words) {
    assign(U64Array, 0);
    payload_.assign(reinterpret_cast<const char*>(words.data()), words.size() * 8);
}

void OpalValue::setByteArray(const uint8_t* bytes, size_t length) {
    assign(ByteArray, 0);
    payload_.assign(reinterpret_cast<const char*>(bytes), length);
}

// Takes a plain integer, so a tag outside the enumeration still yields a printable name.
const char* OpalValue::typeName(uint32_t type) {
    return type <= Message ? kTypeNames[type] : "(invalid type)";
}

// Does not return, so the default branches of the getters that call it need no result.
void OpalValue::refuse(const char* targetName) const {
    throw OpalErrorTypeMismatch(std::string("Not implicitly converting ") + typeName(type_) + " to " +
                                targetName + ".");
}

bool OpalValue::getAsBool() const {
    switch (type_) {
        case Boolean:
            return number_ != 0;
        case NumberU64:
        case NumberS64:
            // The unsigned comparison also refuses negative numbers, whose stored bits are far
            // above 1.
            if (number_ > 1)
                throw OpalErrorTypeMismatch("Not implicitly converting non-0/1 integer to bool.");
            return number_ == 1;
        default:
            refuse("bool");
    }
}

uint64_t OpalValue::getAsU64() const {
    switch (type_) {
        case Boolean:
        case NumberU64:
            return number_;
        case NumberS64:
            if (static_cast<int64_t>(number_) < 0) {
                throw OpalErrorTypeMismatch("Not implicitly converting negative integer to NumberU64.");
            }
            return number_;
        default:
            refuse("NumberU64");
    }
}

int64_t OpalValue::getAsS64() const {
    switch (type_) {
        case Boolean:
        case NumberS64:
            return static_cast<int64_t>(number_);
        case NumberU64:
            // From 2^63 up the cast would turn the number negative.
            if (number_ >= (uint64_t{1} << 63)) {
                throw OpalErrorTypeMismatch("Not implicitly converting high positive integer to NumberS64.");
            }
            return static_cast<int64_t>(number_);
        default:
            refuse("NumberS64");
    }
}

double OpalValue::getAsDouble() const {
    switch (type_) {
        case Boolean:
        case NumberS64:
            // Goes through int64_t to keep the sign; all bits set must become -1.0, not about
            // 1.8e19.
            return static_cast<double>(static_cast<int64_t>(number_));
        case NumberU64:
            return static_cast<double>(number_);
        case NumberDouble:
            return bitsToDouble(number_);
        default:
            refuse("NumberDouble");
    }
}

// The reference points into this value, so it must not be used after the value is changed or
// destroyed.
const std::string& OpalValue::getAsString() const {
    if (type_ != String) refuse("String");
    return payload_;
}

std::vector<uint8_t> OpalValue::getAsByteArray(size_t maxSize) const {
    if (type_ != ByteArray && type_ != U64Array) refuse("ByteArray");
    // A longer payload is cut to maxSize without an error.
    const size_t size = payload_.size() < maxSize ? payload_.size() : maxSize;
    return std::vector<uint8_t>(payload_.begin(), payload_.begin() + static_cast<std::ptrdiff_t>(size));
}

std::vector<uint64_t> OpalValue::getAsU64Array() const {
    // 16 bytes give two words, while 12 bytes are refused rather than padded.
    if (type_ == ByteArray && payload_.size() % 8 != 0) {
        throw OpalErrorTypeMismatch(std::string("Not implicitly converting ") + typeName(type_) +
                                    " which is not a multiple of 8 to U64Array.");
    }
    if (type_ != ByteArray && type_ != U64Array) refuse("U64Array");
    std::vector<uint64_t> words(payload_.size() / 8);
    if (!words.empty()) std::memcpy(words.data(), payload_.data(), words.size() * 8);
    return words;
}

// The pointer leads into the payload and holds only while this value lives unchanged. wordCount
// counts words, not bytes.
const uint64_t* OpalValue::getWordJsonDataForObjectOrArray(size_t& wordCount) const {
    if (type_ != Array && type_ != Object && type_ != Message) {
        throw OpalErrorTypeMismatch(
            "getWordJsonDataForObjectOrArray() may only be called for Object, Array or Message.");
    }
    wordCount = payload_.size() / 8;
    return reinterpret_cast<const uint64_t*>(payload_.data());
}

// The type is taken from the top bits of the first word, not from the caller. Null serves as the
// mark for "not recognised", so an empty input is refused as well.
void OpalValue::setWordJsonDataForObjectOrArray(const uint64_t* words, size_t count) {
    Type type = Null;
    if (count > 0) {
        const uint64_t first = words[0];
        if ((first >> 56) == 0xB0) {
            type = Object;
        } else if ((first >> 56) == 0xA0) {
            type = Array;
        } else if ((first >> 60) == 0xE) {
            type = Message;
        }
    }
    if (type == Null) {
        throw OpalErrorTypeMismatch(
            "setWordJsonDataForObjectOrArray() may only be called for Object, Array or Message.");
    }
    // Nothing is modified before the check has passed, and the type follows the copy, so a failed
    // allocation leaves the old value intact.
    payload_.assign(reinterpret_cast<const char*>(words), count * 8);
    type_ = type;
    number_ = 0;
}

std::vector<uint64_t> OpalValue::toDataWords() const {
    switch (type_) {
        case Boolean:
        case NumberU64:
        case NumberS64:
        case NumberDouble:
            return {number_};
        case String:
        case ByteArray:
        case U64Array: {
            // Rounds up to whole words and leaves zeros behind the data: 10 bytes take two words.
            // The byte length is not part of the result, so trailing zeros cannot be told from
            // padding.
            std::vector<uint64_t> words((payload_.size() + 7) / 8, 0);
            if (!payload_.empty()) std::memcpy(words.data(), payload_.data(), payload_.size());
            return words;
        }
        default:
            return {};
    }
}

uint64_t OpalValue::toU64() const {
    switch (type_) {
        case Boolean:
        case NumberU64:
        case NumberS64:
            // No range check as in getAsU64: a negative NumberS64 comes back as its raw bits.
            return number_;
        case NumberDouble:
            return roundToU64(bitsToDouble(number_));
        case String:
            return parseU64Text(payload_);
        case ByteArray:
        case U64Array: {
            // More than 8 bytes cannot fit a uint64_t and give 0 instead of a cut value.
            if (payload_.empty() || payload_.size() > 8) return 0;
            uint64_t value = 0;
            // Runs from the last byte to the first, so the first byte ends up lowest: 34 12 gives
            // 0x1234.
            for (size_t i = payload_.size(); i-- > 0;)
                value = (value << 8) | static_cast<unsigned char>(payload_[i]);
            return value;
        }
        default:
            return 0;
    }
}

bool OpalValue::toBool() const {
    switch (type_) {
        case Null:
            return false;
        case Boolean:
        case NumberU64:
        case NumberS64:
            return number_ != 0;
        case NumberDouble:
            return bitsToDouble(number_) != 0.0;
        case String: {
            bool error = false;
            const bool value = parseBool(payload_, error);
            // Text that parseBool cannot read counts as false.
            return !error && value;
        }
        case ByteArray:
        case U64Array:
            return !payload_.empty();
        case Array:
        case Object:
        case Message: {
            // loadWord reads eight bytes, so a shorter payload must be turned away here.
            if (payload_.size() < 8) return false;
            const uint64_t first = loadWord(payload_.data());
            const unsigned nibble = static_cast<unsigned>(first >> 60);
            const unsigned topByte = static_cast<unsigned>(first >> 56);
            // The first word alone decides from here on. 0xA000000000000002 is false and
            // 0xA000000000000003 true. For the top bytes 0xE0 to 0xE2 only the low 48 bits are
            // compared, so bits 48 to 55 have no effect.
            const uint64_t low48 = first & 0xFFFFFFFFFFFFULL;
            if ((nibble == 0xA || nibble == 0xB) && (first & 0x0FFFFFFFFFFFFFFFULL) == 2) return false;
            if (nibble == 0x8 && (first & 0x00FFFFFFFFFFFFFFULL) == 0) return false;
            if ((topByte == 0xE0 || topByte == 0xE1) && low48 == 3) return false;
            if (topByte == 0xE2 && low48 == 4) return false;
            return true;
        }
    }
    // Reached only with a type tag that none of the cases names.
    return true;
}

std::vector<uint64_t> packStringWords(const std::string& text) {
    // One word for the length, then the text padded with zeros: 9 characters take three words, and
    // empty text is the single word 0.
    std::vector<uint64_t> words(1 + (text.size() + 7) / 8, 0);
    words[0] = text.size();
    // For empty text there is no words[1] to copy to.
    if (!text.empty()) std::memcpy(&words[1], text.data(), text.size());
    return words;
}

}  // namespace r0main
}  // namespace opal
