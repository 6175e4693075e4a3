// The JSON text parser: what each text becomes, and every syntax error text.

#include <gtest/gtest.h>

#include <string>

#include "json_test_words.h"
#include "opal/core/opal_error_exception.h"
#include "opal/core/opal_wordjson.h"

using namespace opal::r0main;
using namespace opal_json_test;

namespace {

// An object of four words: the header with the total size 4, the member count 1, the name and the
// value. The name "a" is length 1 in the low byte followed by 0x61.
constexpr uint64_t kObjectA1[] = {0xB000000000000004, 1, 0x2000000000006101, 1};

struct ParseCase {
    const char* text;
    Words words;
};

// Small integers are a single word: -5 is its 64-bit pattern with the top three bits cleared,
// 0x1FFFFFFFFFFFFFFB. This reaches down to -1152921504606846976, which becomes 0x1000000000000000;
// one less needs the S64 header and a second word. Positive 1152921504606846976 has that same bit
// pattern and therefore takes the U64 header. A leading 0 means octal, so "010" is 8.
const ParseCase kParseCases[] = {
    {" 5 ", {5}},
    {"+7", {7}},
    {"-0", {0}},
    {"-5", {0x1FFFFFFFFFFFFFFB}},
    {"-1152921504606846976", {0x1000000000000000}},
    {"-1152921504606846977", {wordjson::kS64Header, 0xEFFFFFFFFFFFFFFF}},
    {"-9223372036854775808", {wordjson::kS64Header, 0x8000000000000000}},
    {"1152921504606846976", {wordjson::kU64Header, 0x1000000000000000}},
    {"18446744073709551615", {0xFFFFFFFFFFFFFFFF}},
    {"0x1F", {31}},
    {"010", {8}},
    {"1e3", {wordjson::kDoubleHeader, doubleBits(1000.0)}},
    {"0x1p4", {wordjson::kDoubleHeader, doubleBits(16.0)}},
    {"-2.5", {wordjson::kDoubleHeader, doubleBits(-2.5)}},
    {"true", {wordjson::kTrue}},
    {"false", {wordjson::kFalse}},
    {"null", {wordjson::kNull}},
    {"'say \"hi\"'", stringWords("say \"hi\"")},
    {"\"\\\"\\'\\/\\\\\\b\\f\\n\\r\\t\\v\"", stringWords("\"'/\\\b\f\n\r\t\v")},
    {"\"\\u00e9\"", stringWords("\xC3\xA9")},
    {"\"\\u20ac\"", stringWords("\xE2\x82\xAC")},
    {"\"\\ud83d\\ude00\"", stringWords("\xF0\x9F\x98\x80")},
    {"\"\\uD83D\\uDE00\\u0041\"", stringWords("\xF0\x9F\x98\x80"
                                              "A")},
    // Surrogates left alone, or a high one followed by no low one.
    {"\"\\ud83d\"", stringWords("\xEF\xBF\xBD")},
    {"\"\\ude00\\ud83d\"", stringWords("\xEF\xBF\xBD\xEF\xBF\xBD")},
    {"\"\\ud83d\\u0041\"", stringWords("\xEF\xBF\xBD"
                                       "A")},
    {"\"\\ud83d\\ud83d\\ude00\"", stringWords("\xEF\xBF\xBD\xF0\x9F\x98\x80")},
    {"\"\\ud83dx\"", stringWords("\xEF\xBF\xBD"
                                 "x")},
    {"\"\x01\xFF\"", stringWords("\x01\xFF")},
    {"'ab\\ncd\\u0041e'", stringWords("ab\ncdAe")},
    {"[1,2,3]", {0x8000000000000003, 1, 2, 3}},
    {"[ 1, 2,3]", {0x8000000000000003, 1, 2, 3}},
    {"[0x10]", {0x8000000000000001, 16}},
    {"[1,2,]", {0x8000000000000002, 1, 2}},
    {"[1 ,2]", {0xA000000000000004, 2, 1, 2}},
    {"[1, 2 ]", {0xA000000000000004, 2, 1, 2}},
    {"[-1,2]", {0xA000000000000004, 2, 0x1FFFFFFFFFFFFFFF, 2}},
    {"[]", {0xA000000000000002, 0}},
    {"[ ]", {0xA000000000000002, 0}},
    {"[true,]", {0xA000000000000003, 1, wordjson::kTrue}},
    {"[[1],[]]", {0xA000000000000006, 2, 0x8000000000000001, 1, 0xA000000000000002, 0}},
    {"{a:1}", Words(std::begin(kObjectA1), std::end(kObjectA1))},
    {"{ \"a\" : 1 ,  }", Words(std::begin(kObjectA1), std::end(kObjectA1))},
    {"{}", {0xB000000000000002, 0}},
    {"{a:1,a:2}", {0xB000000000000006, 2, 0x2000000000006101, 1, 0x2000000000006101, 2}},
    {"{\"__OpalU64H\":1,\"__Opal64L\":2}", {4294967298}},
    {"{ __OpalS64H : 4294967295 , __Opal64L : 4294967295 , }", {0x1FFFFFFFFFFFFFFF}},
    {"{__OpalU64H:4294967295,__Opal64L:4294967295}", {0xFFFFFFFFFFFFFFFF}},
    {"{__OpalU64H:268435456,__Opal64L:0}", {wordjson::kU64Header, 0x1000000000000000}},
    {"{__Opal64L:5,__OpalU64H:0,x:7}", {5}},
    // A name with escapes, then a value with escapes.
    {"{\"n\\t1\":'v\\n2',\"n\\t3\":4}",
     concat({{0xB000000000000006, 2}, stringWords("n\t1"), stringWords("v\n2"), stringWords("n\t3"), {4}})},
};

// Arrays have two encodings. "[1,2,3]" becomes 0x80 with the element count 3 in the low bits,
// while "[1 ,2]", with a space before the comma, becomes 0xA0 with the total size 4 and then the
// count 2. Negative numbers, nested values and empty arrays also take the 0xA0 form.
TEST(JsonParser, TextBecomesWords) {
    for (const ParseCase& c : kParseCases) {
        EXPECT_EQ(parse(c.text), c.words) << c.text;
    }
}

// A marker needs one high half and one low half, both unsigned and below 4294967296. A missing,
// repeated, negative, quoted or too large half leaves the object as it is, whereas an extra member
// such as x does not stop the conversion in the table above.
TEST(JsonParser, ObjectsThatAreNoMarkerStayObjects) {
    for (const char* text : {"{__OpalU64H:1}", "{__OpalU64H:'1',__Opal64L:2}",
                             "{__OpalU64H:1,__OpalS64H:1,__Opal64L:2}", "{__OpalU64H:1,__Opal64L:4294967296}",
                             "{__OpalU64H:1,__Opal64L:2,__Opal64L:3}", "{__OpalU64H:-1,__Opal64L:2}"}) {
        const Words words = parse(text);
        // Reading words[0] below needs at least one word.
        ASSERT_FALSE(words.empty()) << text;
        EXPECT_EQ(words[0] >> 60, 0xBu) << text;
    }
}

struct ErrorCase {
    // A std::string because one case has a NUL inside the text; with a plain C string the parser
    // would see only "1".
    std::string text;
    std::string message;
};

// Most messages quote the text from the point where parsing stopped up to its end, so the position
// is part of what is checked. In "08" the octal number ends after 0 and the 8 is left over.
// "1e-400" is too small for a double and is an error like "1e400", not a silent zero.
const ErrorCase kErrorCases[] = {
    {"", "unexpected end of string or missing JSON value"},
    {" \t\n", "unexpected end of string or missing JSON value"},
    {"5 x", "unexpected text after end of JSON value ('x')"},
    {"nullx", "unexpected text after end of JSON value ('x')"},
    {"08", "unexpected text after end of JSON value ('8')"},
    {std::string("1\0 2", 4), "unexpected text after end of JSON value ('')"},
    {"nul", "syntax error at 'nul', expected JSON value"},
    {".5", "syntax error at '.5', expected JSON value"},
    {"[true, ]", "syntax error at ']', expected JSON value"},
    {"-x", "syntax error at '-x' in integer"},
    {"[-9223372036854775809]",
     "integer value out of range at '-9223372036854775809]' (must be representable as uint64_t or int64_t)"},
    {"18446744073709551616",
     "integer value out of range at '18446744073709551616' (must be representable as uint64_t or int64_t)"},
    {"-18446744073709551615",
     "integer value out of range at '-18446744073709551615' (must be representable as uint64_t or int64_t)"},
    {"1e400", "floating point value out of range at '1e400' (must be representable as double)"},
    {"1e-400", "floating point value out of range at '1e-400' (must be representable as double)"},
    {"'abc", "syntax error in string: missing closing quote (unexpected end of string)"},
    {"'a\\tbc", "syntax error in string: missing closing quote (unexpected end of string)"},
    {"'\\x'", "syntax error in string: unknown escape sequence '\\x'"},
    {"'\\", std::string("syntax error in string: unknown escape sequence '\\") + '\0' + "'"},
    {"'\\u12'", "syntax error in string: unexpected end of string in \\u espace"},
    {"'\\u12g4'", "syntax error in string: syntax error in \\u espace '12g4'"},
    {"'\\u+123'", "syntax error in string: syntax error in \\u espace '+123'"},
    {"'\\u -12'", "syntax error in string: syntax error in \\u espace ' -12'"},
    {"[1 2]", "syntax error in array: expected , or ] after value at '2]'"},
    {"[1", "syntax error in array: expected , or ] after value at ''"},
    {"{'a':1}", "unexpected char in object at ''a':1}', expected member name"},
    {"{1:1}", "unexpected char in object at '1:1}', expected member name"},
    {"{a 1}", "syntax error in object: expected colon after member name at '1}'"},
    {"{a:1 b:2}", "syntax error in object: expected , or } after value at 'b:2}'"},
};

TEST(JsonParser, SyntaxErrorsCarryTheirTexts) {
    for (const ErrorCase& c : kErrorCases) {
        try {
            parse(c.text);
            ADD_FAILURE() << "no error for " << c.text;
        } catch (const OpalErrorJsonParseError& error) {
            EXPECT_EQ(error.getMessage(), c.message) << c.text;
            EXPECT_EQ(error.getErrorCode(), E_json_parse_error);
            // Syntax errors carry their details in the message only.
            EXPECT_EQ(error.getData(), "");
        }
    }
}

TEST(JsonParser, NestingIsBoundedAt256Levels) {
    const std::string deepest = std::string(256, '[') + std::string(256, ']');
    // The innermost empty array takes two words, and each of the 255 arrays around it adds a
    // header and a count: 2 * 255 + 2 = 512.
    EXPECT_EQ(parse(deepest).size(), 2u * 255 + 2);
    // The object counts as a level too, so 256 arrays inside it make 257.
    const std::string tooDeep = "{a:" + std::string(256, '[') + std::string(256, ']') + "}";
    try {
        parse(tooDeep);
        ADD_FAILURE() << "257 levels accepted";
    } catch (const OpalErrorJsonParseError& error) {
        // The quoted text begins at the last opening bracket, the one that would start level 257.
        EXPECT_EQ(error.getMessage(), "JSON value nested too deeply at '[" + std::string(256, ']') + "}'");
    }
}

// Every level is a failed message attempt whose member value holds the next
// level: the parse must stay linear in the depth, not double per level.
TEST(JsonParser, FailedMessageAttemptsAreNotParsedAgainPerLevel) {
    std::string text;
    // "params" is a member name of messages, so each object begins as a possible message and turns
    // out not to be one.
    for (int i = 0; i < 200; ++i) text += "{params:";
    text += "1";
    text += std::string(200, '}');
    const Words words = parse(text);
    // Each of the 200 objects adds a header, a count and a one-word name, and the innermost value
    // adds one word: 601 in all.
    EXPECT_EQ(words.size(), 200u * 3 + 1);
    // The low bits of the outer header must hold the same total, 601.
    EXPECT_EQ(words[0], 0xB000000000000000 + words.size());
}

TEST(JsonParser, ParseJsonValueReadsTheOneValue) {
    const OpalValue value = parseJsonValue("{a:[1,2]}");
    EXPECT_EQ(value.getType(), OpalValue::Object);
    EXPECT_EQ(parseJsonValue("'x'").getAsString(), "x");
    EXPECT_EQ(parseJsonValue("-3").getAsS64(), -3);
    try {
        parseJsonValue("1 2");
        ADD_FAILURE();
    } catch (const OpalErrorJsonParseError& error) {
        // rfind with position 0 can match only at the start, so this checks the beginning of the
        // message and leaves the quoted rest open.
        EXPECT_EQ(error.getMessage().rfind("unexpected text after end of JSON value ('", 0), 0u);
    }
}

}  // namespace
