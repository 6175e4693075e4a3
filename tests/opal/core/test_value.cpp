/*
 * Tests OpalValue conversions in two families: the strict getAs calls, which throw a type mismatch
 * instead of guessing, and the lenient toU64 and toBool, which give 0 or false for input they
 * cannot use. Containers are built from raw encoded words, whose header decides the type. Refusals
 * run through one helper that turns the exception into its message, so a table can compare it. The
 * last test builds values from a word reader, where a const reader is peeked and a non-const one
 * moves on.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "opal/core/opal_error_exception.h"
#include "opal/core/opal_value.h"
#include "opal/core/opal_wordjson_reader.h"

using namespace opal::r0main;

namespace {

// Containers are set from whole encoded words, header included. In 0xB000000000000002 the top
// digit B marks an object and the low digits say it takes 2 words, the header and a member count.
OpalValue objectValue(std::vector<uint64_t> words) {
    OpalValue value;
    value.setWordJsonDataForObjectOrArray(words.data(), words.size());
    return value;
}

// Gives back the message, so a conversion that is wrongly accepted shows up as "(accepted)" in the
// comparison. Another exception type is not caught here and fails the test by escaping.
std::string refusal(const std::function<void()>& convert) {
    try {
        convert();
    } catch (const OpalErrorTypeMismatch& e) {
        EXPECT_EQ(e.getErrorCode(), E_type_mismatch);
        EXPECT_EQ(e.getData(), "");
        return e.getMessage();
    }
    return "(accepted)";
}

}  // namespace

TEST(OpalValue, TypeNames) {
    const char* names[] = {"Null",      "Boolean",  "NumberU64", "NumberS64", "NumberDouble", "String",
                           "ByteArray", "U64Array", "Array",     "Object",    "Message"};
    for (uint32_t t = 0; t <= 10; ++t) EXPECT_STREQ(OpalValue::typeName(t), names[t]);
    EXPECT_STREQ(OpalValue::typeName(11), "(invalid type)");
    EXPECT_EQ(OpalValue().getType(), OpalValue::Null);
}

TEST(OpalValue, StrictConversionsAccept) {
    EXPECT_TRUE(OpalValue::fromU64(1).getAsBool());
    EXPECT_FALSE(OpalValue::fromS64(0).getAsBool());
    EXPECT_EQ(OpalValue::fromBool(true).getAsU64(), 1u);
    EXPECT_EQ(OpalValue::fromS64(7).getAsU64(), 7u);
    EXPECT_EQ(OpalValue::fromU64(INT64_MAX).getAsS64(), INT64_MAX);
    EXPECT_EQ(OpalValue::fromS64(-3).getAsDouble(), -3.0);
    // UINT64_MAX is 2^64 - 1, which a double cannot hold, so the nearest double, 2^64, is
    // expected.
    EXPECT_EQ(OpalValue::fromU64(UINT64_MAX).getAsDouble(), 18446744073709551616.0);
    EXPECT_EQ(OpalValue::fromString("abc").getAsString(), "abc");
    const std::vector<uint8_t> ten = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    EXPECT_EQ(OpalValue::fromByteArray(ten).getAsByteArray(3), (std::vector<uint8_t>{0, 1, 2}));
    // The low byte comes first: 0x0102 gives 2, 1 and six zeros. SIZE_MAX puts no effective limit
    // on the length, while the 3 above cuts ten bytes to three.
    EXPECT_EQ(OpalValue::fromU64Array({0x0102}).getAsByteArray(SIZE_MAX),
              (std::vector<uint8_t>{2, 1, 0, 0, 0, 0, 0, 0}));
    const std::vector<uint8_t> sixteen = {1, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(OpalValue::fromByteArray(sixteen).getAsU64Array(), (std::vector<uint64_t>{1, 2}));
}

TEST(OpalValue, StrictConversionsRefuse) {
    const OpalValue twelveBytes = OpalValue::fromByteArray(std::vector<uint8_t>(12));
    struct Case {
        // Deferred, so that the throw happens inside refusal() and not while the table is being
        // built.
        std::function<void()> convert;
        const char* message;
    };
    const Case cases[] = {
        {[] { OpalValue::fromS64(2).getAsBool(); }, "Not implicitly converting non-0/1 integer to bool."},
        {[] { OpalValue::fromString("1").getAsBool(); }, "Not implicitly converting String to bool."},
        {[] { OpalValue::fromDouble(1.0).getAsU64(); },
         "Not implicitly converting NumberDouble to NumberU64."},
        {[] { OpalValue().getAsU64(); }, "Not implicitly converting Null to NumberU64."},
        {[] { OpalValue::fromS64(-1).getAsU64(); },
         "Not implicitly converting negative integer to NumberU64."},
        {[] { OpalValue::fromU64(uint64_t{1} << 63).getAsS64(); },
         "Not implicitly converting high positive integer to NumberS64."},
        {[] { OpalValue::fromString("x").getAsS64(); }, "Not implicitly converting String to NumberS64."},
        {[] { OpalValue::fromString("x").getAsDouble(); },
         "Not implicitly converting String to NumberDouble."},
        {[] { OpalValue::fromU64(3).getAsString(); }, "Not implicitly converting NumberU64 to String."},
        {[] { OpalValue::fromString("x").getAsByteArray(9); },
         "Not implicitly converting String to ByteArray."},
        {[&] { twelveBytes.getAsU64Array(); },
         "Not implicitly converting ByteArray which is not a multiple of 8 to U64Array."},
        {[] { OpalValue::fromBool(true).getAsU64Array(); }, "Not implicitly converting Boolean to U64Array."},
        {[] {
             size_t n;
             OpalValue::fromString("x").getWordJsonDataForObjectOrArray(n);
         },
         "getWordJsonDataForObjectOrArray() may only be called for Object, Array or Message."},
        {[] {
             const uint64_t word = 0xC000000000000000ULL;
             OpalValue().setWordJsonDataForObjectOrArray(&word, 1);
         },
         "setWordJsonDataForObjectOrArray() may only be called for Object, Array or Message."},
    };
    for (const Case& c : cases) EXPECT_EQ(refusal(c.convert), c.message);
}

TEST(OpalValue, EncodedWordsKeepTheirType) {
    const OpalValue object = objectValue({0xB000000000000002ULL, 0});
    const OpalValue array = objectValue({0xA000000000000002ULL, 0});
    const OpalValue message = objectValue({0xE120000000000003ULL, 0, 7});
    EXPECT_EQ(object.getType(), OpalValue::Object);
    EXPECT_EQ(array.getType(), OpalValue::Array);
    EXPECT_EQ(message.getType(), OpalValue::Message);
    size_t count = 0;
    const uint64_t* words = message.getWordJsonDataForObjectOrArray(count);
    ASSERT_EQ(count, 3u);
    EXPECT_EQ(words[2], 7u);
}

TEST(OpalValue, ToDataWords) {
    EXPECT_EQ(OpalValue::fromBool(true).toDataWords(), std::vector<uint64_t>{1});
    EXPECT_EQ(OpalValue::fromS64(-1).toDataWords(), std::vector<uint64_t>{UINT64_MAX});
    // Eight characters fill a word with the first in the low byte, so 'a' (0x61) ends the first
    // constant; the ninth, 'i' (0x69), takes a second word padded with zeros.
    EXPECT_EQ(OpalValue::fromString("abcdefghi").toDataWords(),
              (std::vector<uint64_t>{0x6867666564636261ULL, 0x69}));
    EXPECT_TRUE(OpalValue().toDataWords().empty());
    EXPECT_TRUE(objectValue({0xB000000000000002ULL, 0}).toDataWords().empty());
}

TEST(OpalValue, ToU64) {
    struct Case {
        OpalValue value;
        uint64_t expected;
    };
    // Text is trimmed and read with C prefixes, so 0x1F is 31 and 010 is octal 8. Trailing
    // letters, 99999999999999999999 (above 2^64 - 1), nine bytes, 1e30 and NaN give 0. 2.5 is
    // rounded up to 3, and negative integers wrap, -2 to UINT64_MAX - 1.
    const Case cases[] = {
        {OpalValue::fromString(" 12 "), 12},
        {OpalValue::fromString("12abc"), 0},
        {OpalValue::fromString("1e3"), 1000},
        {OpalValue::fromString("2.5"), 3},
        {OpalValue::fromString("-1"), UINT64_MAX},
        {OpalValue::fromString(""), 0},
        {OpalValue::fromString("0x1F"), 31},
        {OpalValue::fromString("010"), 8},
        {OpalValue::fromString("99999999999999999999"), 0},
        {OpalValue::fromByteArray(std::vector<uint8_t>(9, 1)), 0},
        {OpalValue::fromByteArray({0x34, 0x12}), 0x1234},
        {OpalValue::fromDouble(-0.4), 0},
        {OpalValue::fromDouble(2.5), 3},
        {OpalValue::fromDouble(1e30), 0},
        {OpalValue::fromDouble(NAN), 0},
        {OpalValue::fromS64(-2), UINT64_MAX - 1},
        {OpalValue(), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(c.value.toU64(), c.expected) << c.value.getPayload();
}

TEST(OpalValue, ToBool) {
    struct Case {
        OpalValue value;
        bool expected;
    };
    // The object with 0 members is false and the array with 1 element is true; U64Array {0} is
    // true although its element is 0. A response of 4 words has no result word and is false; with
    // a fifth word it is true, even though that word, 0xCD00000000000000, encodes Null.
    const Case cases[] = {
        {OpalValue(), false},
        {OpalValue::fromU64(2), true},
        {OpalValue::fromS64(0), false},
        {OpalValue::fromDouble(-0.0), false},
        {OpalValue::fromDouble(0.1), true},
        {OpalValue::fromString(" Yes "), true},
        {OpalValue::fromString("disabled"), false},
        {OpalValue::fromString("maybe"), false},
        {OpalValue::fromByteArray({}), false},
        {OpalValue::fromU64Array({0}), true},
        {objectValue({0xB000000000000002ULL, 0}), false},
        {objectValue({0xA000000000000003ULL, 1, 5}), true},
        {objectValue({0xE120000000000003ULL, 0, 7}), false},
        {objectValue({0xE220000000000004ULL, 0, 0, 0}), false},
        {objectValue({0xE220000000000005ULL, 0, 0, 0, 0xCD00000000000000ULL}), true},
    };
    for (const Case& c : cases) EXPECT_EQ(c.value.toBool(), c.expected) << c.value.getType();
}

TEST(OpalValue, ConstructedFromAReader) {
    const uint64_t words[] = {5, 0x1FFFFFFFFFFFFFFFULL};
    OpalWordJsonReader reader(words, words + 2);
    // The cast picks the const overload, which leaves the reader where it was; without it this
    // would use up the 5, and first would get the next word.
    const OpalValue peeked{static_cast<const OpalWordJsonReader&>(reader)};
    EXPECT_EQ(peeked.getAsU64(), 5u);
    EXPECT_EQ(reader.getPosition(), words);
    const OpalValue first(reader);
    const OpalValue second(reader);
    EXPECT_EQ(first.getAsU64(), 5u);
    // Top digit 1 marks a signed number kept in the low 60 bits; with those bits all ones, sign
    // extension gives -1.
    EXPECT_EQ(second.getAsS64(), -1);
    EXPECT_TRUE(reader.atEnd());
}
