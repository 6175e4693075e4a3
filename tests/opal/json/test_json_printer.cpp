// The JSON text printers: the five forms and every encoding-error text.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "json_test_words.h"
#include "opal/core/opal_error_exception.h"
#include "opal/core/opal_wordjson.h"
#include "opal/json/opal_json_printer.h"

using namespace opal::r0main;
using namespace opal_json_test;

namespace {

constexpr OpalPreEncodedKey kInstIdKey("instId");
// The header has the byte count 3 in its low bits, and the bytes 1, 2, 3 fill the next word from
// its lowest byte upwards.
constexpr uint64_t kByteArray123[] = {0xCB00000000000003, 0x030201};

// Checks the result code on each call, so a test that expects a failure has to pass its code. The
// text is returned in both cases, because a failed print leaves what it had written so far.
std::string print(unsigned format, const Words& words, int expectedResult = 0) {
    std::ostringstream text;
    EXPECT_EQ(printWordJsonAsJson(format, words.data(), words.size(), text), expectedResult);
    return text.str();
}

// A request to instance 3 for method "m" with params {instId:3}, eight words long. The caller
// passes the whole header, so the size 8 has to be in it already.
Words requestM(uint64_t header, uint64_t id) {
    return {header, id, 3, 0x2000000000006D01, 0xB000000000000004, 1, kInstIdKey.word(0), 3};
}

Words errorResponse(int32_t code) {
    // The code is sign-extended to 64 bits: -176 becomes 0xFFFFFFFFFFFFFF50. Word 2 is the upper
    // half of id 1, hence 0.
    Words words{0, 1, 0, static_cast<uint64_t>(static_cast<int64_t>(code))};
    words = concat({words, stringWords("x")});
    // Set last, because the size depends on the words of the message string.
    words[0] = 0xE220000000000000 + words.size();
    return words;
}

struct FormCase {
    // Form 0 is compact JSON and form 2 the same over several lines. Form 1 is compact but splits
    // integers that do not fit 32 bits into two halves. Forms 3 and 4 are the compact and the
    // multi-line form with bare names and added comments.
    unsigned format;
    Words words;
    // Null stands for the quoted text of 300 letters, which the test builds itself.
    const char* text;
};

// In form 1 4294967295 stays a number, while 4294967296 becomes the halves 1 and 0. On the
// negative side -2147483647 stays, but -2147483648 is split into 4294967295 and 2147483648.
// Reserved headers are no errors: they print as an empty array or object, and forms 3 and 4 add a
// note. A byte array prints its raw words, header included, under __u8a.
const FormCase kFormCases[] = {
    {0, {5}, "5"},
    {1, {5}, "5"},
    {2, {5}, "5"},
    {3, {5}, "5"},
    {4, {5}, "5"},
    {3, {255}, "255 /*0xffu*/"},
    {3, {0x1FFFFFFFFFFFFFFF}, "-1 /*0xffffffffffffffff*/"},
    {0, {0xFFFFFFFFFFFFFFFF}, "18446744073709551615"},
    {0, {wordjson::kS64Header, 0x8000000000000000}, "-9223372036854775808"},
    {1, {4294967296}, "{\"__OpalU64H\":1,\"__Opal64L\":0}"},
    {1, {4294967295}, "4294967295"},
    {1, {0x1FFFFFFF80000000}, "{\"__OpalS64H\":4294967295,\"__Opal64L\":2147483648}"},
    {1, {0x1FFFFFFF80000001}, "-2147483647"},
    {0, {wordjson::kNull}, "null"},
    {3, {wordjson::kTrue}, "true"},
    {0, {wordjson::kFalse}, "false"},
    {0, {0xA000000000000002, 0}, "[]"},
    {1, {0xA000000000000002, 0}, "[]"},
    {3, {0xA000000000000002, 0}, "[]"},
    {2, {0xA000000000000002, 0}, "[\n]"},
    {0, {0xB000000000000004, 1, 0x2000000000006101, wordjson::kTrue}, "{\"a\":true}"},
    {3, {0xB000000000000004, 1, 0x2000000000006101, wordjson::kTrue}, "{a:true}"},
    {2, {0xB000000000000004, 1, 0x2000000000006101, wordjson::kTrue}, "{\n    \"a\": true\n}"},
    {4, {0xB000000000000004, 1, 0x2000000000006101, wordjson::kTrue}, "{\n    a: true\n}"},
    {2, {0xA000000000000005, 2, 1, 0xA000000000000002, 0}, "[\n    1,\n    [\n    ]\n]"},
    {0, {0x8000000000000002, 1, 4294967296}, "[1,4294967296]"},
    {1, {0x8000000000000002, 1, 4294967296}, "[1,{\"__OpalU64H\":1,\"__Opal64L\":0}]"},
    {2, {0x8000000000000002, 1, 4294967296}, "[\n    1,\n    4294967296\n]"},
    {3, {0x8000000000000002, 1, 4294967296}, "[0x1, 0x100000000]"},
    {0, Words(std::begin(kByteArray123), std::end(kByteArray123)), "{__u8a:[14627691589699371011,197121]}"},
    {3, Words(std::begin(kByteArray123), std::end(kByteArray123)),
     "/*ByteArray[01 02 03]*/{__u8a:[0xcb00000000000003, 0x30201]}"},
    {2, Words(std::begin(kByteArray123), std::end(kByteArray123)),
     "{\n    __u8a: [\n        14627691589699371011,\n        197121\n    ]\n}"},
    {4, Words(std::begin(kByteArray123), std::end(kByteArray123)),
     "/*ByteArray[01 02 03]*/{\n    __u8a: [\n        0xcb00000000000003,\n        0x30201\n    ]\n}"},
    {0, {0x8100000000000001, 9}, "[]"},
    {2, {0x8100000000000000}, "[\n]"},
    {3, {0x8100000000000000}, "[/*Reserved 0x81 enconding*/]"},
    {4, {0x8100000000000000}, "[\n/*Reserved 0x81 enconding*/]"},
    {3, {0x9000000000000009, 1, 2}, "[/*Reserved 0x90 enconding*/]"},
    {3, {0xA100000000000002, 7}, "[/*Reserved 0xa1 enconding*/]"},
    {3, {0xB100000000000001}, "{/*Reserved 0xb1 enconding*/}"},
    {0, stringWords("\xC3\xA9"), "\"\xC3\xA9\""},
    {3, stringWords("\xC3"), "\"\\ufffd\""},
    {3, stringWords("a\"b"), "\"a\\\"b\""},
    {0, stringWords(std::string(300, 'z')), nullptr},
    {0, requestM(0xE020000000000008, 5),
     "{\"jsonrpc\":\"2.0\",\"id\":5,\"method\":\"m\",\"params\":{\"instId\":3}}"},
    {3, requestM(0xE020000000000008, 5), "{jsonrpc:\"2.0\", id:5, method:\"m\", params:{instId:3}}"},
    {0, requestM(0xE120000000000008, 0), "{\"jsonrpc\":\"2.0\",\"method\":\"m\",\"params\":{\"instId\":3}}"},
    {2, requestM(0xE020000000000008, 5),
     "{\n    \"jsonrpc\": \"2.0\",\n    \"id\": 5,\n    \"method\": \"m\",\n    \"params\": {\n        "
     "\"instId\": 3\n    }\n}"},
    {0, errorResponse(0xE100), "{\"jsonrpc\":\"2.0\",\"id\":1,\"error\":{\"code\":57600,\"message\":\"x\"}}"},
    {3, errorResponse(0xE100),
     "{jsonrpc:\"2.0\", id:1, error:{code:57600 /*E_unknown_instance_id*/, message:\"x\"}}"},
    {4, errorResponse(-176),
     "{\n    jsonrpc: \"2.0\",\n    id: 1,\n    error: {\n        code: -176 /*E_wordjson_encoding_error*/,\n"
     "        message: \"x\"\n    }\n}"},
    {0, {0xE220000000000005, 1, 0, 0, wordjson::kTrue}, "{\"jsonrpc\":\"2.0\",\"id\":1,\"result\":true}"},
};

TEST(JsonPrinter, FormsOfEachKind) {
    for (const FormCase& c : kFormCases) {
        // The long string cannot be written as a literal in the table, so a null text is replaced
        // here.
        const std::string expected = c.text ? c.text : "\"" + std::string(300, 'z') + "\"";
        EXPECT_EQ(print(c.format, c.words), expected)
            << "form " << c.format << " of word 0x" << std::hex << c.words[0];
    }
}

TEST(JsonPrinter, ErrorResponseDataFollowsTheMessage) {
    // 0xE101 is 57601, the number expected in the text.
    Words words{0, 1, 0, 0xE101};
    words = concat({words, stringWords("no"), parse("{a:[1]}")});
    // The data object follows the message string directly, so its words have to be counted in the
    // header; a size that ended before it would not describe the whole message.
    words[0] = 0xE220000000000000 + words.size();
    EXPECT_EQ(
        print(0, words),
        "{\"jsonrpc\":\"2.0\",\"id\":1,\"error\":{\"code\":57601,\"message\":\"no\",\"data\":{\"a\":[1]}}}");
}

struct PrintErrorCase {
    unsigned format;
    Words words;
    // Includes whatever was printed before the error was found, since that text stays in the
    // stream.
    const char* text;
};

// A header that claims more words than were passed is caught before its contents are read, as with
// 0xA000000000000005 and only two words. A size can also be too large for its contents: the
// message with size 6 prints its result completely and then fails over the seventh-valued word
// left at the end. Open brackets are not closed after an error.
const PrintErrorCase kPrintErrorCases[] = {
    {0, {}, "(encoding error: no JSON data)"},
    {0, {0x2000000000000009}, "(encoding error: string too long)"},
    {0, {0x8000000000000002, 1}, "(encoding error: array/0x8x-encoding too long)"},
    {0, {0x8500000000000002, 1}, "(encoding error: array/0x8x-encoding too long)"},
    {0, {0x9000000000000009, 1}, "(encoding error: missing data for 0x9x-encoding)"},
    {0, {0xA000000000000005, 0}, "(encoding error: array/0xax-encoding too long)"},
    {0, {0xA000000000000001}, "(encoding error: array/0xax-encoding too long)"},
    {0, {0xA300000000000000}, "(encoding error: array/0xax-encoding too long)"},
    {0, {0xB000000000000005, 0}, "(encoding error: object/0xbx-encoding too long)"},
    {0, {wordjson::kU64Header}, "(encoding error: missing data for U64)"},
    {0, {wordjson::kS64Header}, "(encoding error: missing data for S64)"},
    {0, {wordjson::kDoubleHeader}, "(encoding error: missing data for double)"},
    {0, {0xCB00000000000009, 1}, "(encoding error: missing data for ByteArray)"},
    {0, {0xCC00000000000009, 1}, "(encoding error: missing data for string)"},
    {0, {0xC500000000000012}, "(encoding error: unknown MSB8 in uint64_t 0xC500000000000012)"},
    {3, {0xD0000000000000AB}, "(encoding error: unknown MSB4 in uint64_t 0xD0000000000000AB)"},
    {0, {0xE220000000000009, 1, 0, 0, 1}, "{(encoding error: message too long)"},
    {0, {0xE221000000000005, 1, 0, 0, 1}, "{(encoding error: invalid jsonrpc version)"},
    {0,
     {0xE320000000000005, 1, 0, 0, 1},
     "{\"jsonrpc\":\"2.0\",\"id\":1(encoding error: invalid message type)"},
    {0,
     {0xE220000000000006, 1, 0, 0, wordjson::kTrue, 7},
     "{\"jsonrpc\":\"2.0\",\"id\":1,\"result\":true(encoding error: incorrect message size)"},
    {0, {0xE220000000000003, 1, 0}, "{\"jsonrpc\":\"2.0\",\"id\":1(encoding error: message too long)"},
    {0, {1, 2}, "1(encoding error: not all data consumed)"},
    {5, {1}, "(encoding error: invalid JSON format)"},
    {0,
     {0xA000000000000004, 2, 1, 0xC500000000000000},
     "[1,(encoding error: unknown MSB8 in uint64_t 0xC500000000000000)"},
};

TEST(JsonPrinter, EncodingErrorsPrintTheirTextAndFail) {
    for (const PrintErrorCase& c : kPrintErrorCases) {
        // The failure is reported through the result code and the text; no exception is thrown by
        // this function here.
        EXPECT_EQ(print(c.format, c.words, E_wordjson_encoding_error), c.text);
    }
}

TEST(JsonPrinter, NestingIsBoundedAt256Levels) {
    Words deepest{0xA000000000000002, 0};
    for (int level = 1; level < 256; ++level) {
        // Each pass wraps the array in another of one element, adding a header and a count. The
        // first pass turns the two-word empty array into four words, so the new header holds size
        // 4.
        Words outer{0xA000000000000000 + deepest.size() + 2, 1};
        deepest = concat({outer, deepest});
    }
    EXPECT_EQ(print(0, deepest), std::string(256, '[') + std::string(256, ']'));
    // One more wrapping makes 257 levels.
    Words tooDeep = concat({Words{0xA000000000000000 + deepest.size() + 2, 1}, deepest});
    // The 256 allowed levels have already written their opening brackets when the limit is
    // reached, and none is closed.
    EXPECT_EQ(print(0, tooDeep, E_wordjson_encoding_error),
              std::string(256, '[') + "(encoding error: nesting too deep)");
}

TEST(JsonPrinter, DoublesReadBackInTheJsonForms) {
    const Words third = {wordjson::kDoubleHeader, doubleBits(1.0 / 3)};
    const Words pi = {wordjson::kDoubleHeader, doubleBits(3.14159265)};
    EXPECT_EQ(print(0, {wordjson::kDoubleHeader, doubleBits(0.1)}), "0.1");
    EXPECT_EQ(print(0, pi), "3.14159265");
    EXPECT_EQ(print(2, pi), "3.14159265");
    // Written with an exponent so that it reads back as a double; a plain 3 would be parsed as an
    // integer.
    EXPECT_EQ(print(1, {wordjson::kDoubleHeader, doubleBits(3.0)}), "3e+00");
    // One third has no short decimal form, so getting the same bits back shows that enough digits
    // are written.
    EXPECT_EQ(parse(print(0, third)), third);
    // The sign and the double type must both survive. The text "-0" alone would not do, as the
    // parser reads it as the integer 0.
    EXPECT_EQ(parse(print(0, {wordjson::kDoubleHeader, doubleBits(-0.0)})),
              (Words{wordjson::kDoubleHeader, doubleBits(-0.0)}));
    // The annotated forms are for people: the stream's precision.
    EXPECT_EQ(print(3, pi), "3.14159");
    EXPECT_EQ(print(4, pi), "3.14159");
}

TEST(JsonPrinter, WrappersTakeTheSizeFromTheFirstWord) {
    // The first word is a complete value of size 1, so the 6 after it must not be printed. Passing
    // both words with their size to printWordJsonAsJson would instead end in "not all data
    // consumed".
    const Words two{5, 6};
    std::ostringstream text;
    EXPECT_EQ(printWordJsonMessageAsJson(0, two.data(), text), 0);
    EXPECT_EQ(text.str(), "5");
    // Null is accepted and gives a fixed text.
    EXPECT_EQ(wordJsonToJsonText(nullptr, 0), "(null)");
    EXPECT_EQ(wordJsonToJsonText(requestM(0xE020000000000008, 5).data(), 3),
              "{jsonrpc:\"2.0\", id:5, method:\"m\", params:{instId:3}}");
    // The size cannot be taken from a header of unknown kind, so the wrapper throws here, where
    // the function that is given a size writes an error text and returns a code.
    const Words bad{0xC500000000000012};
    try {
        wordJsonToJsonText(bad.data(), 0);
        ADD_FAILURE();
    } catch (const OpalErrorWordJsonEncodingError& error) {
        EXPECT_EQ(error.getMessage(), "Invalid MSB8 in uint64_t 0xC500000000000012.");
    }
    const Words msb4{0xD000000000000000};
    EXPECT_THROW(printWordJsonMessageAsJson(0, msb4.data(), text), OpalErrorWordJsonEncodingError);
}

TEST(JsonPrinter, WrappersResetTheNumberBase) {
    std::ostringstream text;
    // State left by earlier output: with hex still in force 255 would print as ff, and the width
    // would pad the first item written.
    text << std::hex;
    text.width(9);
    const Words words{0xB000000000000004, 1, 0x2000000000006101, 255};
    printWordJsonAsJson(0, words.data(), words.size(), text);
    EXPECT_EQ(text.str(), "{\"a\":255}");
}

TEST(JsonPrinter, WordDumpsAndMessageDumps) {
    const Words request = requestM(0xE020000000000008, 5);
    std::ostringstream words;
    // The dump gives the size from the header, 8, and then each word in hex. In 0x20644974736e6906
    // the low byte is the length 6 and the bytes above it, read upwards, spell instId.
    printWordJsonWords("p:", words, request.data());
    EXPECT_EQ(
        words.str(),
        "p:WordJSON: size=8, data=0xe020000000000008, 0x5, 0x3, 0x2000000000006d01, 0xb000000000000004, 0x1, "
        "0x20644974736e6906, 0x3\n");
    std::ostringstream message;
    // With true as the last argument the word dump follows the JSON text, which is why the
    // expected text ends with the dump made above.
    printOpalMessage("p:", message, request.data(), true);
    EXPECT_EQ(message.str(),
              "p:OpalMessage: {\n    jsonrpc: \"2.0\",\n    id: 5,\n    method: \"m\",\n    params: {\n      "
              "  instId: 3\n"
              "    }\n}\n" +
                  words.str());
    std::ostringstream nulls;
    printWordJsonWords("p:", nulls, nullptr);
    printOpalMessage("p:", nulls, nullptr, true);
    // The null pointer is checked before the count, so the 3 is not used. This text has no line
    // end, unlike the two before it.
    printWordsHex(nulls, nullptr, 3);
    EXPECT_EQ(nulls.str(), "p:WordJSON: (null)\np:OpalMessage: (null)\n(nullptr)");
    std::ostringstream bad;
    const Words msb8{0xC900000000000000};
    EXPECT_THROW(printWordJsonWords("p:", bad, msb8.data()), OpalErrorWordJsonEncodingError);
    // The prefix is written before the size is looked up, so it remains in the stream although the
    // call throws.
    EXPECT_EQ(bad.str(), "p:WordJSON: ");
}

TEST(JsonPrinter, ValuesAsText) {
    std::ostringstream text;
    // Streaming a value gives compact JSON with large integers written out, as in form 0.
    text << OpalValue::fromU64(1ULL << 40) << ' ' << OpalValue::fromString("a") << ' '
         << parseJsonValue("{b:[1,-2]}");
    EXPECT_EQ(text.str(), "1099511627776 \"a\" {\"b\":[1,-2]}");
    // 1 << 40 has the upper half 1 << 8 = 256 and the lower half 0.
    EXPECT_EQ(OpalValue::fromU64(1ULL << 40).toJsonText(1), "{\"__OpalU64H\":256,\"__Opal64L\":0}");
    // A ByteArray value is written in its "__u8a" Object form.
    EXPECT_EQ(OpalValue::fromByteArray({1, 2, 3}).toJsonText(3), "{__u8a:[0xcb00000000000003, 0x30201]}");
}

}  // namespace
