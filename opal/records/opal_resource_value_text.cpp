// A resource's values as text and back: the text of a read value, the data
// words of a written JSON text and the value of a user's text.

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "opal/core/opal_error_exception.h"
#include "opal/core/opal_text_utils.h"
#include "opal/json/opal_json_parser.h"
#include "opal/records/opal_resource_info.h"
#include "opal/records/opal_resource_read_result.h"

namespace opal {
namespace r0main {

namespace {

const char kTypeFloat[] = "numericFp";
const char kTypeSigned[] = "numericSigned";
const char kTypeString[] = "string";
// Size suffixes of decimal integers: each one multiplies by 2^10 more.
const char kSizeSuffixes[] = "kmgtp";

// The low bitWidth bits (all 64 from bitWidth 64 on).
uint64_t lowBitsMask(uint64_t bitWidth) {
    // Shifting a 64-bit value by 64 or more is undefined, hence the separate case. A bitWidth of
    // 12 gives 0xFFF, and 0 gives an empty mask.
    return bitWidth >= 64 ? ~uint64_t{0} : (uint64_t{1} << bitWidth) - 1;
}

// word masked to bitWidth bits and, for 0 < bitWidth < 64, sign-extended.
int64_t signedValue(uint64_t word, uint64_t bitWidth) {
    uint64_t value = word & lowBitsMask(bitWidth);
    // With bitWidth 8 the word 0x1F0 is masked to 0xF0; bit 7 is set, so all bits above it are
    // filled with ones and the result is -16. The range test comes first because it keeps both
    // shifts valid.
    if (bitWidth > 0 && bitWidth < 64 && (value >> (bitWidth - 1)) & 1) value |= ~lowBitsMask(bitWidth);
    return static_cast<int64_t>(value);
}

std::string formatFloat(double value) {
    char text[80];
    // %g keeps six significant digits, so 1234567 becomes 1.23457e+06.
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

double doubleFromBits(uint64_t bits) {
    double value;
    // Copying the bytes reinterprets the bits without breaking the aliasing rules, which a pointer
    // cast would do.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

float floatFromBits(uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

uint64_t bitsOfDouble(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The 32-bit pattern is widened on return, so the upper half of the data word is zero.
uint64_t bitsOfFloat(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

[[noreturn]] void refuseWidth() {
    throw OpalErrorExceptionString(E_data_size_error, "value does not fit in the resource's bitWidth",
                                   std::string());
}

// Whether value fits bitWidth bits as a signed number or as the unsigned
// pattern of one.
bool fitsSigned(int64_t value, uint64_t bitWidth) {
    if (bitWidth >= 64) return true;
    if (bitWidth == 0) return value == 0;
    const int64_t lowest = -(int64_t{1} << (bitWidth - 1));
    // The upper limit is the unsigned one: bitWidth 8 accepts -128 to 255, so that a bit pattern
    // such as 255 can be given for -1.
    const int64_t highest = static_cast<int64_t>(lowBitsMask(bitWidth));
    return value >= lowest && value <= highest;
}

// An unsigned integer of any size in 32-bit limbs, lowest first.
class Limbs {
public:
    // Replaces the number by number * factor + addend, the step that takes in one more digit or
    // one size suffix.
    void multiplyAdd(uint32_t factor, uint32_t addend) {
        uint64_t carry = addend;
        for (uint32_t& limb : limbs_) {
            // The largest product plus the largest carry still fits 64 bits. For example, limb
            // 0xFFFFFFFF with factor 16 and carry 15 gives 0xFFFFFFFFF: the limb stays 0xFFFFFFFF
            // and 0xF is carried on.
            const uint64_t product = uint64_t{limb} * factor + carry;
            limb = static_cast<uint32_t>(product);
            carry = product >> 32;
        }
        if (carry) limbs_.push_back(static_cast<uint32_t>(carry));
    }

    // Two's complement over the limbs, with a zero limb first when the top
    // limb's highest bit is set; zero stays zero.
    void negate() {
        bool zero = true;
        for (uint32_t limb : limbs_) zero = zero && limb == 0;
        if (zero) return;
        // The extra limb makes room for the sign. Negating 0xFFFFFFFF in one limb would leave 1,
        // which looks positive; with the zero limb the result is 1 and 0xFFFFFFFF, the word
        // 0xFFFFFFFF00000001.
        if (limbs_.back() & 0x80000000u) limbs_.push_back(0);
        uint64_t carry = 1;
        for (uint32_t& limb : limbs_) {
            const uint64_t sum = uint64_t{static_cast<uint32_t>(~limb)} + carry;
            limb = static_cast<uint32_t>(sum);
            carry = sum >> 32;
        }
    }

    // Two limbs to a word, the lower in the low half; an odd last limb is
    // sign-extended when negative and its highest bit is set.
    std::vector<uint64_t> words(bool negative) const {
        std::vector<uint64_t> out;
        for (size_t i = 0; i < limbs_.size(); i += 2) {
            uint64_t high = 0;
            if (i + 1 < limbs_.size()) {
                high = limbs_[i + 1];
            } else if (negative && (limbs_[i] & 0x80000000u)) {
                // -1 is the single limb 0xFFFFFFFF after negate; filling the high half gives a
                // word of all ones instead of 0x00000000FFFFFFFF.
                high = 0xFFFFFFFFu;
            }
            out.push_back(limbs_[i] | high << 32);
        }
        return out;
    }

private:
    // Starts with one zero limb, so back() is valid and words() gives at least one word. Leading
    // zero digits add no limbs.
    std::vector<uint32_t> limbs_{0};
};

// Letters count on past the hexadecimal ones up to 35, so the caller must compare the result with
// its base; -1 marks any other character.
int digitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    return -1;
}

size_t skipBlanks(const std::string& text, size_t at) {
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    return at;
}

// An integer of any size with sign, base prefix and (decimal only) size
// suffix, as data words; false for unreadable text.
bool parseIntegerText(const std::string& text, bool allowNegative, std::vector<uint64_t>& words) {
    size_t at = skipBlanks(text, 0);
    bool negative = false;
    // The sign is stepped over here and applied only after the magnitude is complete.
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    if (negative && !allowNegative) return false;
    unsigned base = 10;
    if (at < text.size() && text[at] == '0') {
        const char next = at + 1 < text.size() ? text[at + 1] : '\0';
        if (next == 'x' || next == 'X') {
            base = 16;
            at += 2;
        } else if (next == 'b' || next == 'B') {
            base = 2;
            at += 2;
        } else {
            // The leading 0 is not skipped but read as the first octal digit, so a plain "0" is
            // zero and "017" is 15. "09" stops at the 9 and is refused below as trailing text.
            base = 8;
        }
    }
    Limbs value;
    size_t digits = 0;
    for (; at < text.size(); ++at, ++digits) {
        const int digit = digitValue(text[at]);
        // Leaves the position on the first character that is no digit of this base, which may be a
        // size suffix or a trailing blank.
        if (digit < 0 || static_cast<unsigned>(digit) >= base) break;
        value.multiplyAdd(base, static_cast<uint32_t>(digit));
    }
    if (base == 10 && digits > 0 && at < text.size()) {
        const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(text[at])));
        // strchr also finds the terminating zero of the suffix list, so a zero character in the
        // text has to be ruled out first.
        const char* suffix = lower ? std::strchr(kSizeSuffixes, lower) : nullptr;
        if (suffix) {
            // One multiplication for each suffix up to the one found: "2M" passes k and m, giving
            // 2 * 1024 * 1024 = 2097152.
            for (const char* step = kSizeSuffixes; step <= suffix; ++step) value.multiplyAdd(1024, 0);
            ++at;
        }
    }
    // Only blanks may follow the number; anything else makes the whole text unreadable.
    if (skipBlanks(text, at) != text.size()) return false;
    // Must come after the suffix, since multiplyAdd works on an unsigned magnitude.
    if (negative) value.negate();
    words = value.words(negative);
    return true;
}

}  // namespace

std::string ResourceInfo::valueToString(const ResourceReadResult& result) const {
    const std::vector<uint64_t>& words = result.data;
    if (words.empty()) return "(no data)";
    // Several words are shown as plain hexadecimal whatever the type; the type and the enumeration
    // matter only for a single word.
    if (words.size() > 1) return "[0x" + formatWordsHex(words, ", 0x", false) + "]";
    const uint64_t word = words.front();
    if (type == kTypeFloat && bitWidth == 64) return formatFloat(doubleFromBits(word));
    if (type == kTypeFloat && bitWidth == 32) return formatFloat(floatFromBits(static_cast<uint32_t>(word)));
    if (type == kTypeSigned) {
        const int64_t value = signedValue(word, bitWidth);
        // Negated as an unsigned number, because the lowest int64_t has no positive counterpart
        // and would overflow. An 8-bit 0xF0 is shown as -0x10.
        if (value < 0) return formatNumber(0 - static_cast<uint64_t>(value), "-0x%llX");
        return formatNumber(static_cast<uint64_t>(value), "0x%llX");
    }
    // Also reached by floating-point resources of other widths than 32 and 64, which are shown as
    // their bits.
    std::string text = formatNumber(word & lowBitsMask(bitWidth), "0x%llX");
    // The element is compared with the word as read, not the masked one.
    for (const EnumElementInfo& element : enums) {
        if (element.value.toU64() == word) return text + " (" + element.symbol + ")";
    }
    return text;
}

// Each branch finishes its checks before it appends, which is what leaves out unchanged when a
// value is refused.
void ResourceInfo::strToNumeric(const std::string& text, std::vector<uint64_t>& out) const {
    if (type == kTypeString) throw OpalInternalError("strToNumeric must not be called for string resources");
    const OpalValue value = parseJsonValue(text);
    if (type == kTypeFloat) {
        const double number = value.getAsDouble();
        if (bitWidth == 64) {
            out.push_back(bitsOfDouble(number));
        } else if (bitWidth == 32) {
            // Narrowed to float first, so that the 32-bit pattern is that of the rounded number
            // and not half of a double.
            out.push_back(bitsOfFloat(static_cast<float>(number)));
        } else {
            throw OpalErrorExceptionString(E_data_size_error,
                                           "floating point value with non 32/64-bit bitWidth not supported",
                                           std::string());
        }
        return;
    }
    if (type == kTypeSigned) {
        const int64_t number = value.getAsS64();
        if (!fitsSigned(number, bitWidth)) refuseWidth();
        // Stored sign-extended over the whole word: for bitWidth 8 both -1 and 255 become a word
        // of all ones.
        out.push_back(static_cast<uint64_t>(signedValue(static_cast<uint64_t>(number), bitWidth)));
        return;
    }
    if (bitWidth > 64) {
        std::vector<uint64_t> words = value.getAsU64Array();
        // Rounded up to whole words: a bitWidth of 100 takes 2 words. Surplus words from the text
        // must be zero, and missing ones are filled with zeros below.
        const size_t count = (bitWidth + 63) / 64;
        for (size_t i = count; i < words.size(); ++i) {
            if (words[i] != 0) refuseWidth();
        }
        words.resize(count, 0);
        // Checks the partly used top word: for bitWidth 100 only its low 36 bits may be set. For a
        // multiple of 64 the whole word is in use and the mask is not needed.
        if (bitWidth % 64 && (words.back() & ~lowBitsMask(bitWidth % 64))) refuseWidth();
        out.insert(out.end(), words.begin(), words.end());
        return;
    }
    const uint64_t number = value.getAsU64();
    if (number & ~lowBitsMask(bitWidth)) refuseWidth();
    out.push_back(number);
}

// Enumeration symbols are tried first, so a text equal to a symbol takes that element's value even
// if it could also be read as a number or a string. On an error only the name in out has been set.
OpalErrorCode ResourceInfo::parseValueText(NamedValue& out, const std::string& text) const {
    out.name = name;
    for (const EnumElementInfo& element : enums) {
        if (element.symbol != text) continue;
        if (element.value.getType() == OpalValue::String) {
            out.value = element.value;
        } else {
            // Turned into data words, the same form that parsed numbers get below.
            out.value.setU64Array(element.value.toDataWords());
        }
        return E_ok;
    }
    if (type == kTypeString) {
        out.value.setString(text);
        return E_ok;
    }
    if (type == kTypeFloat) {
        char* end = nullptr;
        const double number = std::strtod(text.c_str(), &end);
        // strtod skips leading blanks but stops at the first character it can't use, so "1.5x" is
        // refused, and so is a trailing blank.
        if (*end != '\0') return E_invalid_numeric_value;
        out.value.setU64Array({bitsOfDouble(number)});
        return E_ok;
    }
    std::vector<uint64_t> words;
    // Only the signed type accepts a minus sign; for the remaining types "-1" is an invalid
    // numeric value.
    if (!parseIntegerText(text, type == kTypeSigned, words)) return E_invalid_numeric_value;
    out.value.setU64Array(words);
    return E_ok;
}

}  // namespace r0main
}  // namespace opal
