// Typed reads and writes of property maps.
#include <gtest/gtest.h>

#include <stdexcept>

#include "framework/property/property_defaults.h"
#include "framework/property/property_ref.h"

namespace {

// `number` is the full 64-bit result. The 32-bit readers are checked against its low half.
struct NumberCase {
    const char* text;
    uint64_t number;
};

// A key that exists counts as read even if its text is no number: "letters" gives 0 and still
// returns true. Parsing stops at the first unusable character, a leading 0 means octal, so "010"
// is 8, and a minus sign wraps around. Values too large for 64 bits become the maximum.
TEST(PropertyReads, NumbersFollowBasePrefixesAndTrue) {
    const NumberCase cases[] = {
        {"TRUE", 1},
        {"true", 1},
        {"0x10", 16},
        {"0X1f", 31},
        {"010", 8},
        {"  42", 42},
        {"12abc", 12},
        {"letters", 0},
        {"", 0},
        {"-1", ~uint64_t(0)},
        {"99999999999999999999", ~uint64_t(0)},
    };
    for (const NumberCase& c : cases) {
        loom::Params map{{"k", c.text}};
        loom::PropertyRef ref(map, "k");
        // The outputs start at 7, which no case expects, so a reader that returns true without
        // writing is noticed.
        unsigned long asULong = 7;
        uint64_t asU64 = 7;
        uint32_t low32 = 7;
        EXPECT_TRUE(loom::getPropertyULong(ref, asULong)) << c.text;
        EXPECT_EQ(asULong, c.number) << c.text;
        EXPECT_TRUE(loom::getPropertyU64(ref, asU64));
        EXPECT_EQ(asU64, c.number) << c.text;
        EXPECT_TRUE(loom::getPropertyUInt32(ref, low32));
        EXPECT_EQ(low32, static_cast<uint32_t>(c.number)) << c.text;
        EXPECT_EQ(loom::getPropertyUInt(ref), c.number) << c.text;
        EXPECT_EQ(loom::getPropertyU32Ex(ref), static_cast<uint32_t>(c.number)) << c.text;
    }
}

// Signed reads clamp at the signed limit, where the unsigned ones above reach all ones.
TEST(PropertyReads, SignedReadsSaturateAndAcceptSigns) {
    loom::Params map{{"neg", "-0x10"}, {"big", "99999999999999999999"}, {"t", "True"}};
    long value = 0;
    ASSERT_TRUE(loom::getPropertyLong(loom::PropertyRef(map, "neg"), value));
    EXPECT_EQ(value, -16);
    int64_t wide = 0;
    ASSERT_TRUE(loom::getPropertyInt64(loom::PropertyRef(map, "big"), wide));
    EXPECT_EQ(wide, INT64_MAX);
    ASSERT_TRUE(loom::getPropertyLong(loom::PropertyRef(map, "t"), value));
    EXPECT_EQ(value, 1);
}

// Only the listed spellings of false, "0" and the empty text read as false. The text is not parsed
// as a number, so "00" is true, and so are "no" and "off".
TEST(PropertyReads, BooleanReading) {
    const std::pair<const char*, bool> cases[] = {
        {"False", false}, {"FALSE", false}, {"0", false}, {"", false}, {"no", true},
        {"off", true},    {"1", true},      {"00", true}, {"x", true},
    };
    for (const auto& [text, expected] : cases) {
        loom::Params map{{"k", text}};
        // Starting from the opposite value proves that the reader wrote its result. The default
        // passed further down is inverted for the same reason.
        bool value = !expected;
        EXPECT_TRUE(loom::getPropertyBool(loom::PropertyRef(map, "k"), value)) << text;
        EXPECT_EQ(value, expected) << text;
        EXPECT_EQ(loom::getPropertyBoolEx(loom::PropertyRef(map, "k")), expected) << text;
        EXPECT_EQ(loom::getPropertyBoolOr(map, "k", !expected), expected) << text;
    }
}

// Readers with an output argument signal absence by returning false, while those that return the
// value directly give zero, which a caller cannot tell from a stored 0.
TEST(PropertyReads, AbsentKeysLeaveOutArgumentsAlone) {
    const loom::Params map{{"other", "5"}};
    loom::PropertyRef ref(map, "missing");
    std::string text = "kept";
    bool flag = true;
    uint32_t number = 9;
    EXPECT_FALSE(loom::getProperty(ref, text));
    EXPECT_FALSE(loom::getPropertyBool(ref, flag));
    EXPECT_FALSE(loom::getPropertyUInt64(ref, number));
    EXPECT_EQ(text, "kept");
    EXPECT_TRUE(flag);
    EXPECT_EQ(number, 9u);
    EXPECT_EQ(loom::getPropertyU64Ex(ref), 0u);
    EXPECT_FALSE(loom::getPropertyBoolEx(ref));
    EXPECT_EQ(ref.value(), "");
    // Compares addresses: both overloads return the same shared object for absent keys, whichever
    // key was asked for.
    EXPECT_EQ(&loom::lookupPropertyValue(ref), &loom::lookupPropertyValue(map, "also missing"));

    EXPECT_FALSE(loom::getProperty(map, "missing", text));
    EXPECT_EQ(text, "kept");
    EXPECT_FALSE(loom::getPropertyBool(map, "missing", flag));
    EXPECT_TRUE(flag);
}

TEST(PropertyReads, MapAndKeyDefaults) {
    const loom::Params map{{"empty", ""}, {"out_file", "uart.log"}, {"n", "0x1FFFFFFFF"}, {"t", "true"}};
    // A key that is present with empty text wins over the default, which applies only to absent
    // keys.
    EXPECT_EQ(loom::getPropertyString(map, "empty", "##"), "");
    EXPECT_EQ(loom::getPropertyString(map, "in_file_escape_sequence", "##"), "##");
    EXPECT_EQ(loom::getPropertyString(map, "out_file", std::string()), "uart.log");
    // Only the low 32 bits are kept: 0x1FFFFFFFF becomes 0xFFFFFFFF, which is -1 as an int.
    EXPECT_EQ(loom::getPropertyIntOr(map, "n", 3), -1);
    EXPECT_EQ(loom::getPropertyIntOr(map, "t", 3), 1);
    EXPECT_EQ(loom::getPropertyIntOr(map, "missing", 3), 3);
}

struct ClampCase {
    const char* value;  // null: absent
    int64_t defaultValue, minimum, maximum;
    uint64_t expected;
};

// The default is clamped as well, so an absent key with default 50 and maximum 10 gives 10. With
// the minimum above the maximum, as in 5 and 1, no clamping takes place and 20 stays 20. The
// comparison is signed: -3 passes a minimum of -10 and only then becomes a large unsigned number.
TEST(PropertyReads, ClampedReads) {
    const ClampCase cases[] = {
        {nullptr, 50, 0, 10, 10},
        {"", -5, 0, 10, 0},
        {"20", 0, 0, 10, 10},
        {"20", 0, 5, 1, 20},
        {"-3", 0, -10, 10, static_cast<uint64_t>(-3)},
        {"-3", 0, 0, 10, 0},
        {"true", 0, 0, 10, 1},
    };
    for (const ClampCase& c : cases) {
        loom::Params map;
        if (c.value) map["k"] = c.value;
        EXPECT_EQ(loom::getPropertyU64Clamped(map, "k", c.defaultValue, c.minimum, c.maximum), c.expected)
            << (c.value ? c.value : "(absent)");
    }
}

// The writers return a reference to the property, so the stored text can be read back in the same
// expression. Each call overwrites the same key.
TEST(PropertyWrites, WritersStoreCanonicalText) {
    loom::Params map;
    loom::PropertyRef ref(map, "k");
    EXPECT_EQ(loom::setPropertyLong(ref, -42).value(), "-42");
    EXPECT_EQ(loom::setPropertyULong(ref, 18446744073709551615ul).value(), "18446744073709551615");
    EXPECT_EQ(loom::setPropertyInt(ref, 0).value(), "0");
    EXPECT_EQ(loom::setPropertyInt64(ref, INT64_MIN).value(), "-9223372036854775808");
    EXPECT_EQ(loom::setPropertyBool(ref, true).value(), "1");
    EXPECT_EQ(loom::setPropertyBool(ref, false).value(), "0");
    EXPECT_EQ(loom::setPropertyCString(ref, "text").value(), "text");
    // A null pointer is refused before anything is stored, so the earlier "text" is still there
    // afterwards.
    EXPECT_THROW(loom::setPropertyCString(ref, nullptr), std::logic_error);
    EXPECT_EQ(map.at("k"), "text");

    loom::PropertyRef absent(map, "absent");
    // Copying from an absent property stores empty text in the target but does not create the
    // source key.
    EXPECT_EQ(loom::setPropertyFrom(ref, absent).value(), "");
    EXPECT_TRUE(ref.exists());
    EXPECT_FALSE(absent.exists());
}

// The const map makes the reference read-only. The call still compiles, and the refusal comes as
// an exception at run time.
TEST(PropertyWrites, ReadOnlyReferencesRefuseWrites) {
    const loom::Params map;
    loom::PropertyRef ref(map, "k");
    EXPECT_THROW(loom::setProperty(ref, "v"), std::logic_error);
}

}  // namespace
