/*
 * Checks which type each JSONValue constructor picks, what the accessors return or refuse, and how
 * containers, copies and equality behave. Much rests on a split made at construction: integers
 * that are not negative are stored as unsigned, negative ones as signed, and whole doubles that
 * fit become integers. Accessors then check type and range and throw exceptions with a common
 * base. Equality between two values goes through accessors, so it can throw as well.
 */
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/json/json_value.h"

using loom::JSONValue;

namespace {

struct TypeCase {
    const char* label;
    JSONValue value;
    JSONValue::Type type;
};

// The range decides for whole doubles: 1e20 is above 2^64-1 and -1e19 below -2^63, so both stay
// floating point, while -2^63 itself still fits. -0.0 becomes an unsigned 0 and loses its sign.
TEST(JSONValueTest, ConstructorsKeepTheSignSplitAndStoreWholeDoublesAsIntegers) {
    const std::vector<TypeCase> cases = {
        {"3.0", JSONValue(3.0), JSONValue::UnsignedInteger},
        {"-2.0", JSONValue(-2.0), JSONValue::SignedInteger},
        {"-0.0", JSONValue(-0.0), JSONValue::UnsignedInteger},
        {"2.5", JSONValue(2.5), JSONValue::FloatingPoint},
        {"1e20", JSONValue(1e20), JSONValue::FloatingPoint},
        {"-1e19", JSONValue(-1e19), JSONValue::FloatingPoint},
        {"-2^63", JSONValue(-9223372036854775808.0), JSONValue::SignedInteger},
        {"inf", JSONValue(1.0 / 0.0), JSONValue::FloatingPoint},
        {"signed 0", JSONValue(int64_t{0}), JSONValue::UnsignedInteger},
        {"signed -1", JSONValue(int32_t{-1}), JSONValue::SignedInteger},
        {"unsigned 32", JSONValue(uint32_t{7}), JSONValue::UnsignedInteger},
        {"true", JSONValue(true), JSONValue::True},
        {"false", JSONValue(false), JSONValue::False},
        {"default", JSONValue(), JSONValue::Null},
        {"text", JSONValue("x"), JSONValue::String},
        {"object", JSONValue::makeObject(), JSONValue::Object},
        {"array", JSONValue::makeArray(2), JSONValue::Array},
    };
    for (const auto& c : cases) EXPECT_EQ(c.value.getType(), c.type) << c.label;
    EXPECT_EQ(JSONValue(3.0).getU64(), 3u);
    EXPECT_EQ(JSONValue(-2.0).getS64(), -2);
    // Elements that makeArray creates are Null until assigned.
    EXPECT_EQ(JSONValue::makeArray(2).at(1).getType(), JSONValue::Null);
}

TEST(JSONValueTest, TypeNames) {
    // Indexed by type code, so the order must follow the enumeration. Two integer types share a
    // name, and code 9 is the first without a type.
    const std::vector<std::string> names = {"string", "integer", "integer", "floating point", "object",
                                            "array",  "true",    "false",   "null",           "invalid"};
    for (uint32_t code = 0; code < names.size(); ++code) EXPECT_EQ(JSONValue::typeName(code), names[code]);
    EXPECT_STREQ(JSONValue::typeName(0xFFFFFFFFu), "invalid");
}

struct AccessorCase {
    const char* label;
    std::function<void()> access;
    const char* message;
};

// Every accessor refusal and its exact text.
TEST(JSONValueTest, AccessorsRefuseWrongTypesAndOutOfRangeValues) {
    // The constants sit at the limits: 256 is one past uint8, 128 and -129 are one past int8 at
    // either end, and 2^63 is one past int64.
    const JSONValue u255(uint64_t{255}), u256(uint64_t{256}), minus1(int64_t{-1});
    const JSONValue s128(uint64_t{128}), sMinus129(int64_t{-129}), two63(uint64_t{1} << 63);
    // 2^53 + 1 is the first whole number a double cannot hold; getDouble refuses it as a wrong
    // type instead of rounding.
    const JSONValue u40000(uint64_t{40000}), big(uint64_t{1} << 32), text("t"),
        twoPow53Plus1((uint64_t{1} << 53) + 1);
    const JSONValue object = JSONValue::makeObject();
    const JSONValue three = JSONValue::makeArray(3);
    // The lambdas hold the constants by reference, so the table must not outlive them. Booleans
    // are stored as True or False, so getBool names true as the type it wanted.
    const std::vector<AccessorCase> cases = {
        {"u8 overflow", [&] { u256.getU8(); }, "Value 256 is too large for uint8"},
        {"u8 underflow", [&] { minus1.getU8(); }, "Value -1 is too small for uint8"},
        {"u16 overflow", [&] { big.getU16(); }, "Value 4294967296 is too large for uint16"},
        {"u32 overflow", [&] { big.getU32(); }, "Value 4294967296 is too large for uint32"},
        {"u32 underflow", [&] { minus1.getU32(); }, "Value -1 is too small for uint32"},
        {"u64 underflow", [&] { minus1.getU64(); }, "Value -1 is too small for uint64"},
        {"s8 overflow", [&] { s128.getS8(); }, "Value 128 is too large for int8"},
        {"s8 underflow", [&] { sMinus129.getS8(); }, "Value -129 is too small for int8"},
        {"s16 overflow", [&] { u40000.getS16(); }, "Value 40000 is too large for int16"},
        {"s32 overflow", [&] { big.getS32(); }, "Value 4294967296 is too large for int32"},
        {"s64 overflow", [&] { two63.getS64(); }, "Value 9223372036854775808 is too large for int64"},
        {"double inexact", [&] { twoPow53Plus1.getDouble(); },
         "tried to access value of type integer as floating point"},
        {"bool of string", [&] { text.getBool(); }, "tried to access value of type string as true"},
        {"integer of string", [&] { text.getU32(); }, "tried to access value of type string as integer"},
        {"string of object", [&] { object.getString(); }, "tried to access value of type object as string"},
        {"missing key", [&] { object.get("x"); }, "JSON object has no key \"x\""},
        {"index", [&] { three.at(3); }, "JSON array index out of range (index 3 but array size 3)"},
        {"object op on array", [&] { three.objectSize(); }, "tried to access value of type array as object"},
        {"array op on object", [&] { object.arraySize(); }, "tried to access value of type object as array"},
    };
    for (const auto& c : cases) {
        try {
            c.access();
            // Without this line an accessor that returns normally would pass unnoticed.
            ADD_FAILURE() << c.label << ": no exception";
        } catch (const JSONValue::SerializationException& e) {
            EXPECT_STREQ(e.what(), c.message) << c.label;
        }
    }
    // The limits themselves are accepted. getS8 takes 127, stored unsigned, as well as -128,
    // stored signed.
    EXPECT_EQ(u255.getU8(), 255);
    EXPECT_EQ(JSONValue(uint64_t{127}).getS8(), 127);
    EXPECT_EQ(JSONValue(int64_t{-128}).getS8(), -128);
    EXPECT_EQ(JSONValue(uint64_t{1} << 53).getDouble(), 9007199254740992.0);
    EXPECT_EQ(JSONValue(~uint64_t{0}).getU64(), ~uint64_t{0});
    // Each kind of refusal has its own class, so a caller can tell them apart without reading the
    // text.
    EXPECT_THROW(JSONValue("x").getU8(), JSONValue::WrongType);
    EXPECT_THROW(u256.getU8(), JSONValue::Overflow);
    EXPECT_THROW(minus1.getU8(), JSONValue::Underflow);
    EXPECT_THROW(object.get("x"), JSONValue::OutOfRange);
}

TEST(JSONValueTest, WrongTypeCarriesBothTypeCodes) {
    try {
        JSONValue("x").getBool();
        FAIL();
    } catch (const JSONValue::WrongType& e) {
        EXPECT_EQ(e.expected(), JSONValue::True);
        EXPECT_EQ(e.actual(), JSONValue::String);
    }
}

TEST(JSONValueTest, ObjectsKeepKeysInByteOrderAndMemberInsertsNull) {
    JSONValue object = JSONValue::makeObject();
    for (const char* key : {"b", "a", "ab", "\xC3"}) object.insert(key, JSONValue(key));
    std::vector<std::string> keys;
    for (auto it = object.objectBegin(); it != object.objectEnd(); ++it) keys.push_back(it->first);
    // Keys are ordered as unsigned bytes: ab follows its prefix a, and C3 comes after the ASCII
    // letters.
    EXPECT_EQ(keys, (std::vector<std::string>{"a", "ab", "b", "\xC3"}));

    // insert does not replace: the key exists, so second is false and the old value stays.
    // Assigning through member does replace.
    const auto again = object.insert("a", JSONValue(uint64_t{1}));
    EXPECT_FALSE(again.second);
    EXPECT_EQ(object.get("a").getString(), "a");

    EXPECT_FALSE(object.hasKey("x"));
    // hasKey only looks, while member adds the missing key with Null, so four keys become five.
    EXPECT_EQ(object.member("x").getType(), JSONValue::Null);
    EXPECT_EQ(object.objectSize(), 5u);
    EXPECT_TRUE(object.hasKey(std::string("x")));
}

TEST(JSONValueTest, CopiesAreDeepAndSelfAssignmentKeepsTheValue) {
    JSONValue array = JSONValue::makeArray();
    JSONValue inner = JSONValue::makeObject();
    inner.member("k") = JSONValue("v");
    array.append(inner).append(JSONValue(uint64_t{2}));
    JSONValue copy = array;
    // The change is two levels down, so a copy that shared its elements would alter array as well.
    copy.at(0).member("k") = JSONValue("changed");
    EXPECT_EQ(array.at(0).get("k").getString(), "v");

    // self names the same object, so an assignment that dropped the old content before copying
    // would lose the value.
    const JSONValue& self = array;
    array = self;
    EXPECT_EQ(array.arraySize(), 2u);
    EXPECT_EQ(array.at(0).get("k").getString(), "v");

    // Assigning a value its own element replaces it by a copy of the element.
    array = array.at(0);
    EXPECT_EQ(array.get("k").getString(), "v");
}

TEST(JSONValueTest, MakeArrayBeyondTheLargestArrayIsALengthError) {
    // The count itself must be refused with length_error, not with bad_alloc from an attempted
    // allocation.
    EXPECT_THROW(JSONValue::makeArray(~std::size_t{0}), std::length_error);
}

TEST(JSONValueTest, EqualityWithPlainValues) {
    EXPECT_TRUE(JSONValue("abc") == "abc");
    EXPECT_FALSE(JSONValue("abc") == "ab");
    EXPECT_FALSE(JSONValue(uint64_t{1}) == "1");
    EXPECT_TRUE(JSONValue(uint64_t{5}) == uint64_t{5});
    EXPECT_FALSE(JSONValue(int64_t{-5}) == uint64_t{5});
    EXPECT_TRUE(JSONValue(int64_t{-5}) == int64_t{-5});
    EXPECT_TRUE(JSONValue(uint64_t{5}) == int64_t{5});
    EXPECT_FALSE(JSONValue(uint64_t{1} << 63) == int64_t{-1});
    EXPECT_TRUE(JSONValue(uint64_t{3}) == 3.0);
    EXPECT_TRUE(JSONValue(int64_t{-3}) == -3.0);
    EXPECT_FALSE(JSONValue(uint64_t{3}) == 3.5);
    EXPECT_TRUE(JSONValue(2.5) == 2.5);
    EXPECT_FALSE(JSONValue(true) == 1.0);
}

TEST(JSONValueTest, EqualityBetweenValues) {
    JSONValue a = JSONValue::makeObject();
    a.member("x") = JSONValue::makeArray(2);
    JSONValue b = a;
    EXPECT_TRUE(a == b);
    b.member("x").at(1) = JSONValue(true);
    EXPECT_FALSE(a == b);
    // member alone adds y as Null, so the objects now differ in size too.
    b.member("y");
    EXPECT_FALSE(a == b);

    // 2.0 is stored as the unsigned 2, so these three lines compare the same type and number.
    EXPECT_TRUE(JSONValue(uint64_t{2}) == JSONValue(2.0));
    EXPECT_TRUE(JSONValue(uint64_t{2}) == JSONValue(uint64_t{2}));
    EXPECT_TRUE(JSONValue(2.0) == JSONValue(uint64_t{2}));
    // With a floating-point value on the right a text gives false; an integer on the right would
    // make it throw.
    EXPECT_FALSE(JSONValue("x") == JSONValue(2.5));
    EXPECT_TRUE(JSONValue() == JSONValue());
    EXPECT_FALSE(JSONValue(true) == JSONValue(false));
    EXPECT_FALSE(JSONValue::makeArray() == JSONValue::makeObject());
    EXPECT_FALSE(JSONValue::makeObject() == JSONValue::makeArray());
    // The right-hand type picks the accessor, which refuses the left.
    EXPECT_THROW((void)(JSONValue(uint64_t{1}) == JSONValue("1")), JSONValue::WrongType);
    EXPECT_THROW((void)(JSONValue("1") == JSONValue(uint64_t{1})), JSONValue::WrongType);
    // The integer on the right asks 2.5 for an integer, which is refused instead of compared by
    // number.
    EXPECT_THROW((void)(JSONValue(2.5) == JSONValue(uint64_t{2})), JSONValue::WrongType);
}

}  // namespace
