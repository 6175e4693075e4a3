/*
 * Decodes the tagged word at the cursor into an integer, double, bool or string. The inline
 * readU64, readString and readStringView hand over to the Tagged methods when the value is not in
 * the form they take themselves. A number read looks first at the top nibble, for values held in
 * the header word, then at the top byte, for two-word kinds and bools. stringAt only locates
 * characters; its callers move the position. That move comes after the checks, which keeps the
 * cursor at the value when a read throws.
 */
#include "opal/core/opal_wordjson_reader.h"

#include <cmath>
#include <cstring>

#include "opal/core/opal_error_exception.h"
#include "opal/core/opal_wordjson.h"

namespace opal {
namespace r0main {

using namespace wordjson;

namespace {

// Both powers of two are exact as doubles, while INT64_MAX and UINT64_MAX are not and would round
// up to them, so the range checks compare with the powers.
const double kTwoPow63 = 9223372036854775808.0;
const double kTwoPow64 = 18446744073709551616.0;

// Reinterprets the bit pattern instead of converting the number; a pointer cast would break the
// aliasing rules.
double wordToDouble(uint64_t bits) {
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

const char* bytesOf(const uint64_t* words) {
    return reinterpret_cast<const char*>(words);
}

}  // namespace

void OpalWordJsonReader::throwOutOfData() {
    throw OpalErrorWordJsonEncodingError("Out of data.");
}

void OpalWordJsonReader::throwEncodingError(const char* text) {
    throw OpalErrorWordJsonEncodingError(text);
}

void OpalWordJsonReader::throwTypeMismatch(const char* text) {
    throw OpalErrorTypeMismatch(text);
}

void OpalWordJsonReader::readU64Tagged(uint64_t& out) {
    const uint64_t h = header();
    switch (topNibble(h)) {
        case 0x0:
        // A word with nibble F is its own value, just as one with nibble 0 is: they cover the
        // numbers from 0xF000000000000000 up and those below 2^60.
        case 0xF:
            out = h;
            ++pos_;
            return;
        case 0x1:
            throw OpalErrorTypeMismatch("Cannot convert negative number to NumberU64.");
        default:
            break;
    }
    switch (topByte(h)) {
        case 0xC0:
            need(2);
            out = pos_[1];
            break;
        case 0xC1:
            need(2);
            // A signed word is accepted unless negative: 5 stored under 0xC1 reads as 5, -5 is
            // refused.
            if (static_cast<int64_t>(pos_[1]) < 0)
                throw OpalErrorTypeMismatch("Cannot convert negative number to NumberU64.");
            out = pos_[1];
            break;
        case 0xCA: {
            need(2);
            const double d = wordToDouble(pos_[1]);
            // NaN reads as 0 and fractions are cut, so 1.9 gives 1, yet -0.5 is refused although
            // it would truncate to 0.
            if (std::isnan(d)) {
                out = 0;
            } else if (d < 0.0 || d > kTwoPow64) {
                throw OpalErrorTypeMismatch("Double out of range when converting to NumberU64.");
            } else {
                // Exactly 2^64 gets this far because UINT64_MAX rounds to it as a double. Casting
                // it would be undefined behaviour, so it becomes UINT64_MAX.
                out = d >= kTwoPow64 ? UINT64_MAX : static_cast<uint64_t>(d);
            }
            break;
        }
        case 0xCE:
        case 0xCF:
            // Bools take one word, so this case steps and returns itself instead of reaching the
            // two-word step at the end.
            out = topByte(h) == 0xCF;
            ++pos_;
            return;
        default:
            throw OpalErrorTypeMismatch("Cannot convert non-numeric type to Number.");
    }
    pos_ += 2;
}

void OpalWordJsonReader::readS64(int64_t& out) {
    const uint64_t h = header();
    switch (topNibble(h)) {
        case 0x0:
            out = static_cast<int64_t>(h);
            ++pos_;
            return;
        case 0x1:
            // Setting the top four bits restores the sign: 0x1FFFFFFFFFFFFFFF becomes -1 and
            // 0x1000000000000000 becomes -2^60, the lowest value this form holds.
            out = static_cast<int64_t>(h | 0xF000000000000000ULL);
            ++pos_;
            return;
        // Nibble F stands for numbers above INT64_MAX, so it is not taken here and ends in the
        // last default, whose text covers high positive numbers.
        default:
            break;
    }
    switch (topByte(h)) {
        case 0xC1:
            need(2);
            out = static_cast<int64_t>(pos_[1]);
            break;
        case 0xC0:
            need(2);
            if (pos_[1] >= (uint64_t{1} << 63))
                throw OpalErrorTypeMismatch("Cannot convert high positive number to NumberS64.");
            out = static_cast<int64_t>(pos_[1]);
            break;
        case 0xCA: {
            need(2);
            const double d = wordToDouble(pos_[1]);
            // The accepted range is half open: -2^63 fits an int64_t and passes, 2^63 does not and
            // is refused, not clamped as 2^64 is in readU64Tagged.
            if (std::isnan(d)) {
                out = 0;
            } else if (d < -kTwoPow63 || d >= kTwoPow63) {
                throw OpalErrorTypeMismatch("Double out of range when converting to NumberS64.");
            } else {
                out = static_cast<int64_t>(d);
            }
            break;
        }
        case 0xCE:
        case 0xCF:
            out = topByte(h) == 0xCF;
            ++pos_;
            return;
        default:
            throw OpalErrorTypeMismatch(
                "Cannot convert non-numeric type or high positive number to NumberS64.");
    }
    pos_ += 2;
}

void OpalWordJsonReader::readDouble(double& out) {
    const uint64_t h = header();
    switch (topNibble(h)) {
        case 0x0:
        case 0xF:
            // Converted as unsigned, so nibble F gives a large positive number. Integers beyond
            // 2^53 may be rounded.
            out = static_cast<double>(h);
            ++pos_;
            return;
        case 0x1:
            out = static_cast<double>(static_cast<int64_t>(h | 0xF000000000000000ULL));
            ++pos_;
            return;
        default:
            break;
    }
    switch (topByte(h)) {
        case 0xC0:
            need(2);
            out = static_cast<double>(pos_[1]);
            break;
        case 0xC1:
            need(2);
            out = static_cast<double>(static_cast<int64_t>(pos_[1]));
            break;
        case 0xCA:
            need(2);
            out = wordToDouble(pos_[1]);
            break;
        case 0xCE:
        case 0xCF:
            out = topByte(h) == 0xCF ? 1.0 : 0.0;
            ++pos_;
            return;
        default:
            throw OpalErrorTypeMismatch("Cannot convert non-numeric type to double.");
    }
    pos_ += 2;
}

void OpalWordJsonReader::readBool(bool& out) {
    const uint64_t h = header();
    // Whole words are compared, so 1 converts only in its one-word form; 2, or a 1 stored under
    // 0xC0, is refused.
    if (h == 0 || h == kFalse) {
        out = false;
    } else if (h == 1 || h == kTrue) {
        out = true;
    } else {
        throw OpalErrorTypeMismatch("Cannot convert value to bool.");
    }
    ++pos_;
}

bool OpalWordJsonReader::stringAt(const char*& chars, uint64_t& length, uint64_t& words) const {
    const uint64_t h = header();
    const unsigned nibble = topNibble(h);
    if (nibble >= 0x2 && nibble <= 0x7) {
        // The characters start at the second byte of the header word, which leaves room for seven:
        // length 7 takes 7 / 8 + 1 = 1 word, length 8 takes 2.
        length = h & 0xFF;
        words = length / 8 + 1;
        chars = bytesOf(pos_) + 1;
    } else if (topByte(h) == 0xCC) {
        length = h & kLow56;
        words = wordsForBytes(length) + 1;
        chars = bytesOf(pos_ + 1);
    } else {
        // The outputs are still unset on this path and must not be read.
        return false;
    }
    need(words);
    return true;
}

std::string_view OpalWordJsonReader::readStringViewTagged() {
    const char* chars;
    uint64_t length;
    uint64_t words;
    if (!stringAt(chars, length, words)) throw OpalErrorTypeMismatch("Value is not a string.");
    pos_ += words;
    return std::string_view(chars, length);
}

void OpalWordJsonReader::readStringTagged(std::string& out, bool isMemberName) {
    const char* chars;
    uint64_t length;
    uint64_t words;
    if (!stringAt(chars, length, words)) {
        // A name that is no string means a badly encoded object, while a wrong value is a type
        // mismatch, which callers such as readStringArray catch.
        if (isMemberName) throw OpalErrorWordJsonEncodingError("Member name is not a string.");
        throw OpalErrorTypeMismatch("Value is not a string.");
    }
    // Assigned before the move, so a failed allocation leaves the position at the string.
    out.assign(chars, length);
    pos_ += words;
}

}  // namespace r0main
}  // namespace opal
