// A resource's values as text: the read value's text, the data words of a
// written JSON text, and the value of a user's text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "opal/core/opal_error_exception.h"
#include "opal/records/opal_resource_info.h"
#include "opal/records/opal_resource_read_result.h"

namespace {

using namespace opal::r0main;

// Checks the ways between a resource's values and text. valueToString prints data words;
// strToNumeric turns a written JSON text into data words, enforces bitWidth and throws on a
// refusal; parseValueText takes a user's looser text, with symbols and size suffixes, does not
// enforce bitWidth and returns an error code. The table rows build their ResourceInfo through
// valueResource, whose type and bitWidth pick the conversion. The last test covers the OpalValue
// setters and the packing of strings into words.
ResourceInfo valueResource(const std::string& type, uint64_t bitWidth) {
    ResourceInfo info;
    info.name = "R";
    info.type = type;
    info.bitWidth = bitWidth;
    return info;
}

// The float's pattern takes the low half of the data word and the upper half is 0: 1.5f gives
// 0x3FC00000.
uint64_t floatBits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

uint64_t doubleBits(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

TEST(ResourceValueText, ReadValuesPrintByTypeWidthAndEnumeration) {
    struct Case {
        const char* type;
        uint64_t bitWidth;
        std::vector<uint64_t> data;
        const char* text;
    };
    // Signed values print as sign and magnitude: 0xFF at 8 bits is -1 and gives -0x1, while 0x7F
    // has its top bit clear and stays positive. numericFp at 16 bits prints as a plain integer,
    // symbol included. Two data words print as a list in word order.
    const Case cases[] = {
        {"", 8, {0x1F}, "0x1F (ENABLED)"},
        {"", 8, {0x11F}, "0x1F"},  // the symbol is compared with the unmasked word
        {"numeric", 64, {~uint64_t{0}}, "0xFFFFFFFFFFFFFFFF"},
        {"numericSigned", 8, {0xFF}, "-0x1"},
        {"numericSigned", 8, {0x7F}, "0x7F"},
        {"numericSigned", 64, {uint64_t{1} << 63}, "-0x8000000000000000"},
        {"numericSigned", 8, {0x1F}, "0x1F"},  // no enumeration for signed values
        {"numericFp", 32, {floatBits(1.5f)}, "1.5"},
        {"numericFp", 64, {doubleBits(-2.25e10)}, "-2.25e+10"},
        {"numericFp", 16, {0x1F}, "0x1F (ENABLED)"},
        {"", 128, {1, 0xABCD}, "[0x1, 0xABCD]"},
        {"", 8, {}, "(no data)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ResourceInfo info = valueResource(c.type, c.bitWidth);
        // 31 is 0x1F, so a row with that data shows ENABLED wherever the symbol is looked up.
        info.enums.push_back({OpalValue::fromU64(31), "ENABLED", std::string()});
        ResourceReadResult result;
        result.data = c.data;
        EXPECT_EQ(info.valueToString(result), c.text);
    }
}

TEST(ResourceValueText, WrittenTextsBecomeDataWordsThatFitTheBitWidth) {
    struct Case {
        const char* type;
        uint64_t bitWidth;
        const char* text;
        std::vector<uint64_t> words;  // empty: refused
        const char* message;
    };
    const char* const kDoesNotFit = "value does not fit in the resource's bitWidth";
    // A signed 16-bit resource accepts -32768 and also 0xFFFF, which is taken as -1 and
    // sign-extended to a full word; 65536 needs a 17th bit and is refused. At 96 bits the second
    // word may use 32 bits, so 0xFFFFFFFF fits and 0x100000000 does not. A short list is filled up
    // with zero words, and a surplus word is dropped if it is 0 and refused otherwise.
    const Case cases[] = {
        {"numeric", 16, "65535", {0xFFFF}, nullptr},
        {"numeric", 16, "70000", {}, kDoesNotFit},
        {"numeric", 16, "-1", {}, "Not implicitly converting negative integer to NumberU64."},
        {"numeric", 16, "'1'", {}, "Not implicitly converting String to NumberU64."},
        {"numeric", 64, "0xFFFFFFFFFFFFFFFF", {~uint64_t{0}}, nullptr},
        {"numeric", 0, "0", {0}, nullptr},
        {"numeric", 0, "1", {}, kDoesNotFit},
        {"", 8, "true", {1}, nullptr},
        {"numericSigned", 16, "-1", {~uint64_t{0}}, nullptr},
        {"numericSigned", 16, "0xFFFF", {~uint64_t{0}}, nullptr},  // the unsigned pattern of -1
        {"numericSigned", 16, "-32768", {0xFFFFFFFFFFFF8000}, nullptr},
        {"numericSigned", 16, "-32769", {}, kDoesNotFit},
        {"numericSigned", 16, "65536", {}, kDoesNotFit},
        {"numericSigned", 8, "127", {0x7F}, nullptr},
        {"numericSigned",
         64,
         "0x8000000000000000",
         {},
         "Not implicitly converting high positive integer to NumberS64."},
        {"numericFp", 32, "1.5", {floatBits(1.5f)}, nullptr},
        {"numericFp", 64, "3", {doubleBits(3.0)}, nullptr},
        {"numericFp", 16, "1.5", {}, "floating point value with non 32/64-bit bitWidth not supported"},
        {"", 96, "[1,0xFFFFFFFF]", {1, 0xFFFFFFFF}, nullptr},
        {"", 96, "[1]", {1, 0}, nullptr},
        {"", 96, "[1,0x100000000]", {}, kDoesNotFit},
        {"", 96, "[1,0,0]", {1, 0}, nullptr},
        {"", 96, "[1,0,2]", {}, kDoesNotFit},
        {"", 128, "5", {}, "Not implicitly converting NumberU64 to U64Array."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + "/" + std::to_string(c.bitWidth) + " " + c.text);
        // 42 stands for what the caller already had: results are appended after it, and a refusal
        // must leave the vector as it was.
        std::vector<uint64_t> words{42};
        try {
            valueResource(c.type, c.bitWidth).strToNumeric(c.text, words);
            words.erase(words.begin());
            EXPECT_EQ(words, c.words);
            EXPECT_EQ(c.message, nullptr);
        } catch (const OpalErrorExceptionString& failure) {
            EXPECT_EQ(failure.getMessage(), c.message ? c.message : "");
            EXPECT_EQ(words, std::vector<uint64_t>{42});
        }
    }
    std::vector<uint64_t> words;
    // A string resource has no numeric form; asking for one raises OpalInternalError, where a
    // refused value gives OpalErrorExceptionString.
    EXPECT_THROW(valueResource("string", 0).strToNumeric("'a'", words), OpalInternalError);
}

TEST(ResourceValueText, UserTextsParseAsSymbolsStringsFloatsOrIntegersOfAnySize) {
    struct Case {
        const char* type;
        const char* text;
        OpalErrorCode code;
        std::vector<uint64_t> words;
    };
    // Suffixes are powers of 1024, so 4k is 4096 and 1p is 1 << 50. A leading 0 means octal: 010
    // is 8 and 09 is invalid. Numbers beyond 64 bits run on into further words, lowest first, so 2
    // to the 64th gives {0, 1}, and its negative, in two's complement, gives 0 and a word of all
    // ones.
    const Case cases[] = {
        {"", "4k", E_ok, {4096}},
        {"", "3M", E_ok, {3ull << 20}},
        {"", "1p", E_ok, {1ull << 50}},
        {"", "0x10", E_ok, {16}},
        {"", "010", E_ok, {8}},
        {"", "0b101", E_ok, {5}},
        {"", " +7 ", E_ok, {7}},
        {"", "", E_ok, {0}},
        {"", "18446744073709551616", E_ok, {0, 1}},
        {"", "0x123456789abcdef0123", E_ok, {0x456789abcdef0123, 0x123}},
        {"", "12abc", E_invalid_numeric_value, {}},
        {"", "0x10k", E_invalid_numeric_value, {}},
        {"", "09", E_invalid_numeric_value, {}},
        {"", "-1", E_invalid_numeric_value, {}},
        {"numericSigned", "-1", E_ok, {~uint64_t{0}}},
        {"numericSigned", "-0", E_ok, {0}},
        {"numericSigned", "-2147483648", E_ok, {0xFFFFFFFF80000000}},
        {"numericSigned", "-4294967296", E_ok, {0xFFFFFFFF00000000}},
        {"numericSigned", "-18446744073709551616", E_ok, {0, ~uint64_t{0}}},
        {"numericFp", "2.5", E_ok, {doubleBits(2.5)}},
        {"numericFp", "2.5x", E_invalid_numeric_value, {}},
        {"", "ENABLED", E_ok, {31}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " '" + c.text + "'");
        ResourceInfo info = valueResource(c.type, 16);
        info.enums.push_back({OpalValue::fromU64(31), "ENABLED", std::string()});
        NamedValue out;
        EXPECT_EQ(info.parseValueText(out, c.text), c.code);
        if (c.code != E_ok) continue;
        EXPECT_EQ(out.name, "R");
        EXPECT_EQ(out.value.getAsU64Array(), c.words);
    }

    // A symbol yields its enum's value with that value's own type: ON gives the String on, YES a
    // Bool that reads as the word 1. Text that matches no symbol is kept whole, spaces included,
    // whereas the integer " +7 " above has them skipped.
    ResourceInfo text = valueResource("string", 0);
    text.enums.push_back({OpalValue::fromString("on"), "ON", std::string()});
    text.enums.push_back({OpalValue::fromBool(true), "YES", std::string()});
    NamedValue out;
    ASSERT_EQ(text.parseValueText(out, "ON"), E_ok);
    EXPECT_EQ(out.value.getAsString(), "on");
    ASSERT_EQ(text.parseValueText(out, "YES"), E_ok);
    EXPECT_EQ(out.value.getAsU64Array(), std::vector<uint64_t>{1});
    ASSERT_EQ(text.parseValueText(out, " any 12 "), E_ok);
    EXPECT_EQ(out.value.getAsString(), " any 12 ");
}

TEST(ResourceValueText, ValueSettersAndPackedStrings) {
    OpalValue value = OpalValue::fromString("x");
    value.setU64Array({1, 2});
    EXPECT_EQ(value.getType(), OpalValue::U64Array);
    EXPECT_EQ(value.getAsU64Array(), (std::vector<uint64_t>{1, 2}));
    const uint8_t bytes[] = {1, 2, 3};
    value.setByteArray(bytes, sizeof bytes);
    EXPECT_EQ(value.getType(), OpalValue::ByteArray);
    EXPECT_EQ(value.getPayload(), std::string("\x01\x02\x03", 3));
    // The first word is the length in bytes, 9. The characters follow eight to a word, the first
    // in the lowest byte (a is 0x61), and the last word is filled up with zeros. An empty string
    // is the length word alone.
    EXPECT_EQ(packStringWords("abcdefghi"), (std::vector<uint64_t>{9, 0x6867666564636261, 0x69}));
    EXPECT_EQ(packStringWords(""), std::vector<uint64_t>{0});
}

}  // namespace
