/*
 * Writes values with the stream writer and the checkpoint writer, checks the exact text, and reads
 * strings, keys and doubles back to see that nothing is lost. Small helpers write a value to a
 * text or build an object from pairs. The text has to suit the reader's rules: a tab or the byte
 * C3 is escaped because the reader refuses it raw.
 */
#include <cfloat>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

#include "framework/json/json_writer.h"
#include "tests/framework/json/json_test_support.h"

using loom::JSONValue;

namespace {

std::string written(const JSONValue& value, bool hexIntegers = false, bool pretty = true) {
    std::ostringstream out;
    loom::JSONStreamWriter(hexIntegers, pretty).write(out, value);
    return out.str();
}

std::string checkpointText(const JSONValue& value) {
    std::ostringstream out;
    loom::JSONCheckpointWriter(false, true).write(out, value);
    return out.str();
}

// The pairs may come in any order, as the object sorts its keys. A repeated key keeps its last
// value, since the assignment replaces the member.
JSONValue objectOf(std::initializer_list<std::pair<const char*, JSONValue>> members) {
    JSONValue object = JSONValue::makeObject();
    for (const auto& [key, value] : members) object.member(key) = value;
    return object;
}

TEST(JSONWriterTest, StringsAreEscapedAndReadBack) {
    const std::string bytes = "a\"\\\t\x01\xC3";
    const std::string text = written(JSONValue(bytes));
    EXPECT_EQ(text, "\"a\\\"\\\\\\t\\u0001\\u00c3\"");
    const auto back = json_test::readString(text);
    ASSERT_TRUE(back.ok);
    EXPECT_EQ(back.value.getString(), bytes);

    std::string everyByte;
    // The NUL is among the 256 bytes, so a string cut at a NUL would fail. The counter is an int
    // because a char could not reach 256.
    for (int b = 0; b < 256; ++b) everyByte += static_cast<char>(b);
    const auto all = json_test::readString(written(JSONValue(everyByte)));
    ASSERT_TRUE(all.ok);
    EXPECT_EQ(all.value.getString(), everyByte);
    // The slash stays plain, although the reader also accepts it escaped, and 7F is escaped like a
    // control byte.
    EXPECT_EQ(written(JSONValue("a/b\b\f\n\r\x7F")), "\"a/b\\b\\f\\n\\r\\u007f\"");
}

TEST(JSONWriterTest, NumbersAndLiterals) {
    struct Case {
        JSONValue value;
        bool hex;
        const char* text;
    };
    // Hexadecimal does not apply to -1, which stays decimal; the reader refuses a negative
    // hexadecimal number.
    const std::vector<Case> cases = {
        {JSONValue(uint64_t{255}), true, "0xff"},
        {JSONValue(int64_t{-1}), true, "-1"},
        {JSONValue(uint64_t{255}), false, "255"},
        {JSONValue(~uint64_t{0}), false, "18446744073709551615"},
        {JSONValue(INT64_MIN), false, "-9223372036854775808"},
        {JSONValue(0.1), false, "0.1"},
        {JSONValue(1e20), false, "1e+20"},
        {JSONValue(3.14159265), false, "3.14159265"},
        {JSONValue(-2.5e-300), false, "-2.5e-300"},
        {JSONValue(111111111111111111111.0), false, "1.1111111111111111e+20"},
        {JSONValue(true), false, "true"},
        {JSONValue(false), false, "false"},
        {JSONValue(), false, "null"},
        {JSONValue::makeArray(), false, "[]"},
    };
    for (const auto& c : cases) EXPECT_EQ(written(c.value, c.hex), c.text);
    EXPECT_EQ(written(JSONValue::makeArray(), false, false), "[]");
}

// A double is written with the fewest digits that read back to the same
// double, so a checkpoint's exact compare of doubles survives save and restore.
TEST(JSONWriterTest, DoublesReadBackExactly) {
    const double beyondU64 = 111111111111111111111.0;  // shortest digits have no point or exponent
    const double belowS64 = -9223372036854777856.0;    // the next double below -2^63
    for (double d : {0.1, 1.0 / 3.0, 3.14159265, 2.0 / 3.0 * 1e-310, DBL_MAX, -DBL_MIN, 1e20, 123456789.125,
                     DBL_EPSILON, 5e-324, beyondU64, belowS64}) {
        const auto back = json_test::readString(written(JSONValue(d)));
        ASSERT_TRUE(back.ok) << d;
        // beyondU64 is a whole number: as bare digits it would be read as an integer and clamped
        // to 2^64-1, so the type is checked besides the value.
        EXPECT_EQ(back.value.getType(), JSONValue::FloatingPoint) << d;
        EXPECT_EQ(back.value.getDouble(), d);
    }
}

TEST(JSONWriterTest, StreamFlagsAreKept) {
    std::ostringstream out;
    // This mode must neither reach the value, printed as 255, nor be lost, as the later 255 comes
    // out as ff.
    out << std::hex;
    loom::JSONStreamWriter(false, false).write(out, JSONValue(uint64_t{255}));
    out << 255;
    EXPECT_EQ(out.str(), "255ff");
}

TEST(JSONWriterTest, PrettyObjectLayout) {
    const JSONValue value =
        objectOf({{"c", objectOf({{"d", JSONValue("x")}})},
                  {"b", JSONValue::makeArray().append(JSONValue(uint64_t{1})).append(JSONValue(uint64_t{2}))},
                  {"a", JSONValue(uint64_t{1})}});
    // Members come in key order, indented by four spaces per enclosing object. Arrays stay on one
    // line and add no depth, so k in an object inside an array is indented by four only.
    EXPECT_EQ(written(value),
              "{\n"
              "    \"a\" : 1,\n"
              "    \"b\" : [1, 2],\n"
              "    \"c\" : {\n"
              "        \"d\" : \"x\"\n"
              "    }\n"
              "}");
    EXPECT_EQ(written(value, false, false), "{\"a\":1,\"b\":[1,2],\"c\":{\"d\":\"x\"}}");
    EXPECT_EQ(written(JSONValue::makeObject()), "{\n}");
    EXPECT_EQ(written(JSONValue::makeArray().append(objectOf({{"k", JSONValue()}}))),
              "[{\n    \"k\" : null\n}]");
}

TEST(JSONWriterTest, KeysAreEscapedLikeStrings) {
    // The second key holds a quote, a backslash, a line break and the byte 01; unescaped, it would
    // not read back as the same key.
    const JSONValue value =
        objectOf({{"plain_key", JSONValue(uint64_t{1})}, {"q\"\\\n\x01", JSONValue(uint64_t{2})}});
    for (const std::string& text : {written(value), written(value, false, false), checkpointText(value)}) {
        EXPECT_NE(text.find("\"plain_key\""), std::string::npos);
        EXPECT_NE(text.find("\"q\\\"\\\\\\n\\u0001\""), std::string::npos) << text;
        const auto back = json_test::readString(text);
        ASSERT_TRUE(back.ok) << text;
        EXPECT_TRUE(back.value == value);
    }
}

TEST(JSONWriterTest, CheckpointObjectsOpenWithTheirHeader) {
    const JSONValue value =
        objectOf({{"a", JSONValue(uint64_t{1})},
                  {"component", JSONValue("ram")},
                  {"version", JSONValue::makeArray().append(JSONValue(uint64_t{11}))},
                  {"z", objectOf({{"version", JSONValue(uint64_t{2})}, {"b", JSONValue(uint64_t{3})}})}});
    // component and version come first and the other keys follow in byte order, so a comes third
    // although it sorts before both. Nested objects follow the same rule: in z, version precedes
    // b.
    EXPECT_EQ(checkpointText(value),
              "{\n"
              "    \"component\" : \"ram\",\n"
              "    \"version\" : [11],\n"
              "    \"a\" : 1,\n"
              "    \"z\" : {\n"
              "        \"version\" : 2,\n"
              "        \"b\" : 3\n"
              "    }\n"
              "}");
    // A header key may be missing, and a value that is no object is written plainly.
    EXPECT_EQ(checkpointText(objectOf({{"component", JSONValue("c")}})), "{\n    \"component\" : \"c\"\n}");
    EXPECT_EQ(checkpointText(JSONValue::makeObject()), "{\n}");
    EXPECT_EQ(checkpointText(JSONValue(uint64_t{7})), "7");
}

}  // namespace
