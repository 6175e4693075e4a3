/*
 * Reads JSON texts with the string reader and the stream reader and checks verdict, value and
 * recorded messages, then the limits on nesting, recursion and error text. A shared table goes
 * through both readers, which must agree to the last record. Other tests build large or deep
 * texts, or hand one member's elements to a callback during the read. A record does not mean
 * failure: alternatives that do not match leave them too, so only the result of parse tells
 * whether a text was accepted.
 */
#include <cfloat>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sstream>
#include <string>
#include <vector>

#include "framework/json/json_writer.h"
#include "tests/framework/json/json_test_support.h"

using json_test::ReadResult;
using loom::JSONValue;

namespace {

// An array or object leaves this record and the next, as it is tried as a number and then as a
// string. A string leaves only the first.
const char* const kNoIntegral = "Number has no integral part";
const char* const kBadString = "Invalid string";
// Recorded although parse succeeds: the value before the extra text is returned.
const char* const kTrailing = "Non-whitespace characters found after object";
const char* const kEscapeDigits = "\\u must be followed by 4 hex digits in the range 0000-00FF";

struct ReadCase {
    const char* label;
    std::string input;
    bool ok;
    JSONValue expected;                 // checked when ok
    std::vector<std::string> messages;  // every record, in order
};

// Integers beyond 64 bits depend on the notation. Hexadecimal keeps the low 64 bits, so
// 0x10000000000000001 gives 1, while decimal stops at the nearest limit, so 18446744073709551616
// gives 2^64-1. Doubles stop at DBL_MAX in the same way.
std::vector<ReadCase> readCases() {
    JSONValue lastWins = JSONValue::makeObject();
    lastWins.member("a") = JSONValue(uint64_t{2});
    return {
        {"empty", "", false, {}, {kNoIntegral, kBadString}},
        {"blank", "   ", false, {}, {kNoIntegral, kBadString}},
        {"hex", "0x1F", true, JSONValue(uint64_t{31}), {}},
        {"hex upper prefix", "0XfF", true, JSONValue(uint64_t{255}), {}},
        {"negative hex", "-0x10", false, {}, {"Negative hexadecimal number", kBadString}},
        {"0x at end", "0x", true, JSONValue(uint64_t{0}), {}},
        {"hex wraps", "0x10000000000000001", true, JSONValue(uint64_t{1}), {}},
        {"leading zero", "07", false, {}, {"Invalid non-zero number with leading zero", kBadString}},
        {"leading zero in array", "[007]", false, {}, {kNoIntegral, kBadString}},
        {"double zero", "00", true, JSONValue(uint64_t{0}), {kTrailing}},
        {"zeros then digit", "007", true, JSONValue(uint64_t{0}), {kTrailing}},
        {"lone minus", "-", false, {}, {kNoIntegral, kBadString}},
        {"no fraction", "1.", false, {}, {"Number has a decimal point but no fractional digits", kBadString}},
        {"no exponent", "1e+", false, {}, {"Number has exponent with no digits", kBadString}},
        {"u64 max", "18446744073709551615", true, JSONValue(~uint64_t{0}), {}},
        {"u64 clamps", "18446744073709551616", true, JSONValue(~uint64_t{0}), {}},
        {"s64 clamps", "-9223372036854775809", true, JSONValue(INT64_MIN), {}},
        {"minus zero", "-0", true, JSONValue(uint64_t{0}), {}},
        {"2.0", "2.0", true, JSONValue(uint64_t{2}), {}},
        {"1e2", "1e2", true, JSONValue(uint64_t{100}), {}},
        {"1.5", "1.5", true, JSONValue(1.5), {}},
        {"1e400", "1e400", true, JSONValue(DBL_MAX), {}},
        {"-1e400", "-1e400", true, JSONValue(-DBL_MAX), {}},
        {"escapes", "\"a\\u0041\\n\"", true, JSONValue("aA\n"), {kNoIntegral}},
        {"all escapes", "\"\\\"\\\\\\/\\b\\f\\r\\t\"", true, JSONValue("\"\\/\b\f\r\t"), {kNoIntegral}},
        {"latin byte", "\"\\u00e9\"", true, JSONValue("\xE9"), {kNoIntegral}},
        {"escape out of range",
         "\"\\u0100\"",
         false,
         {},
         {kNoIntegral, std::string(kEscapeDigits) + ". Value out of range", kBadString}},
        {"short escape", "\"\\u12\"", false, {}, {kNoIntegral, kEscapeDigits, kBadString}},
        {"unknown escape", "\"\\q\"", false, {}, {kNoIntegral, kBadString}},
        {"raw tab", "\"a\tb\"", false, {}, {kNoIntegral, kBadString}},
        {"raw high byte", "\"a\xC3\"", false, {}, {kNoIntegral, kBadString}},
        {"last key wins", "{\"a\":1,\"a\":2}", true, lastWins, {kNoIntegral, kBadString}},
        {"comma before ]", "[1,]", false, {}, {kNoIntegral, kBadString, kNoIntegral, kBadString}},
        {"two commas", "[1,,2]", false, {}, {kNoIntegral, kBadString, kNoIntegral, kBadString}},
        {"comma before }",
         "{\"a\":1,}",
         false,
         {},
         {kNoIntegral, kBadString, kBadString, "Invalid object, expecting another member after ','"}},
        {"missing value",
         "{\"a\":}",
         false,
         {},
         {kNoIntegral, kBadString, kNoIntegral, kBadString, "Invalid pair"}},
        {"empty array", "[ \n ]", true, JSONValue::makeArray(), {kNoIntegral, kBadString}},
        {"empty object", "{ \t }", true, JSONValue::makeObject(), {kNoIntegral, kBadString}},
        {"nultrue", "nultrue", true, JSONValue(true), {"Invalid value"}},
        {"trailing letter",
         "[1] x",
         true,
         JSONValue::makeArray().append(JSONValue(uint64_t{1})),
         {kNoIntegral, kBadString, kTrailing}},
        {"literals",
         "[null,true,false]",
         true,
         JSONValue::makeArray().append(JSONValue()).append(JSONValue(true)).append(JSONValue(false)),
         {kNoIntegral, kBadString}},
    };
}

void expectCase(const ReadCase& c, const ReadResult& r, const char* reader) {
    SCOPED_TRACE(std::string(c.label) + " (" + reader + ")");
    EXPECT_EQ(r.ok, c.ok);
    EXPECT_EQ(r.messages(), c.messages) << r.errorText;
    // A refused text must leave the value Null even when part of it was read, as with [1,].
    if (!c.ok) {
        EXPECT_EQ(r.value.getType(), JSONValue::Null);
        return;
    }
    // The types must match first: == between values of different types can throw WrongType, and
    // ASSERT returns before that comparison.
    ASSERT_EQ(r.value.getType(), c.expected.getType());
    EXPECT_TRUE(r.value == c.expected);
}

TEST(JSONReaderTest, ReadsTheTableWithBothReaders) {
    for (const auto& c : readCases()) {
        expectCase(c, json_test::readString(c.input), "string");
        expectCase(c, json_test::readStream(c.input), "stream");
    }
}

// Lines and columns count from 0. The three blanks are skipped before the first attempt, so its
// records sit at column 3.
TEST(JSONReaderTest, ErrorRecordsCarryLineAndColumn) {
    EXPECT_EQ(json_test::readString("").errorText,
              "Error: Number has no integral part\nat line 0 column 0\nError: Invalid string\nat line 0 "
              "column 0\n");
    EXPECT_EQ(json_test::readStream("   ").errorText,
              "Error: Number has no integral part\nat line 0 column 3\nError: Invalid string\nat line 0 "
              "column 3\n");
    for (const auto& r : {json_test::readString("[\n  tru]"), json_test::readStream("[\n  tru]")}) {
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.errorText.find("Error: Invalid value\nat line 1 column 5\n"), std::string::npos)
            << r.errorText;
    }
}

TEST(JSONReaderTest, StringReaderStopsAtItsEnd) {
    const std::string text = "[1, 2]\0garbage";
    loom::JSONStringReader reader(text.data(), text.data() + 6);
    JSONValue value;
    EXPECT_TRUE(reader.parse(value, false));
    EXPECT_EQ(value.arraySize(), 2u);
    EXPECT_EQ(reader.errorText().find(kTrailing), std::string::npos);
}

TEST(JSONReaderTest, StreamReaderEndsOnAFailedStream) {
    std::istringstream input("[1, 2");
    // With failbit set beforehand, the stream gives no characters and its end-of-file flag stays
    // unset. A reader that waited for that flag alone would not return.
    input.setstate(std::ios::failbit);
    loom::JSONStreamReader reader(input);
    JSONValue value;
    EXPECT_FALSE(reader.parse(value, false));
}

// Depth 2 with brackets around 1 gives [[1]]. One opening may hold several levels, which makes the
// text deeper than depth.
std::string nested(unsigned depth, const char* open, const char* close, const char* innermost) {
    std::string text;
    for (unsigned i = 0; i < depth; ++i) text += open;
    text += innermost;
    for (unsigned i = 0; i < depth; ++i) text += close;
    return text;
}

// Exactly kMaxDepth levels are accepted and one more is refused. The 100000 levels show that the
// refusal comes on the way down, before recursion can use up the stack.
TEST(JSONReaderTest, NestingIsBounded) {
    const unsigned limit = loom::JSONReader::kMaxDepth;
    EXPECT_TRUE(json_test::readString(nested(limit, "[", "]", "1")).ok);
    EXPECT_TRUE(json_test::readStream(nested(limit, "{\"a\":", "}", "1")).ok);
    for (const auto& r : {json_test::readString(nested(limit + 1, "[", "]", "1")),
                          json_test::readStream(nested(limit + 1, "{\"a\":", "}", "1")),
                          json_test::readString(nested(100000, "[", "]", ""))}) {
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.errorText.find("Objects and arrays nested more than 128 levels deep"), std::string::npos);
    }
}

// All 200000 entries lie on one level, so they must neither count as nesting nor take a stack
// frame each.
TEST(JSONReaderTest, LongListsAreReadWithoutDeepRecursion) {
    const unsigned count = 200000;
    std::string array = "[";
    std::string object = "{";
    for (unsigned i = 0; i < count; ++i) {
        // The decimal digits of i are read as hexadecimal after 0x, so 10 is stored as 16; only
        // the array's size is checked.
        array += (i ? ",0x" : "0x") + std::to_string(i);
        object += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":" + std::to_string(i);
    }
    const ReadResult arrays = json_test::readStream(array + "]");
    ASSERT_TRUE(arrays.ok);
    EXPECT_EQ(arrays.value.arraySize(), count);
    const ReadResult objects = json_test::readString(object + "}");
    ASSERT_TRUE(objects.ok);
    EXPECT_EQ(objects.value.objectSize(), count);
    EXPECT_EQ(objects.value.get("k199999").getU64(), 199999u);
}

// Parses, copies, compares, writes and destroys the deepest value accepted
// on a thread with the stack that simulation threads get by default.
TEST(JSONReaderTest, DeepestValueFitsASimulationThreadStack) {
    struct Work {
        std::string text;
        bool ok = false;
        static void* run(void* arg) {
            auto* work = static_cast<Work*>(arg);
            // read and copy are locals, so their nested destructors run on the small stack too.
            const ReadResult read = json_test::readString(work->text);
            JSONValue copy = read.value;
            std::ostringstream out;
            loom::JSONCheckpointWriter(false, true).write(out, copy);
            work->ok = read.ok && copy == read.value && !out.str().empty();
            return nullptr;
        }
    };
    Work work;
    // Each opening holds an array and an object, so 64 repeats give the full 128 levels.
    work.text = nested(loom::JSONReader::kMaxDepth / 2, "[{\"a\":", "}]", "1");
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    ASSERT_EQ(pthread_attr_setstacksize(&attr, 256 * 1024), 0);
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, &attr, &Work::run, &work), 0);
    // The thread writes to the local work, so it must have ended before ok is read and before work
    // goes out of scope.
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
    EXPECT_TRUE(work.ok);
}

// Every object read leaves records of the alternatives it is not: a long
// text keeps only the latest records, the failure's among them.
TEST(JSONReaderTest, ErrorTextKeepsTheLatestRecordsOnly) {
    std::string text = "[";
    // Each {} leaves two records, about 40000 in all. The last comma then makes the read fail on
    // the closing bracket, with two more.
    for (int i = 0; i < 20000; ++i) text += "{},";
    const ReadResult read = json_test::readStream(text + "]");
    EXPECT_FALSE(read.ok);
    EXPECT_LE(read.errorText.size(), loom::JSONReader::kMaxErrorBytes);
    // More than half the limit must remain, so trimming may not discard nearly everything once the
    // limit is reached.
    EXPECT_GT(read.errorText.size(), loom::JSONReader::kMaxErrorBytes / 2);
    const std::vector<std::string> messages = read.messages();
    ASSERT_GE(messages.size(), 2u);
    EXPECT_EQ(messages.end()[-2], kNoIntegral);
    EXPECT_EQ(messages.back(), kBadString);
    // Trimming cuts between records, so the text still opens with a whole one.
    EXPECT_EQ(read.errorText.compare(0, 7, "Error: "), 0);
}

// A reader that hands the elements of the outermost Object's member "list"
// to a list of its own instead of keeping them.
struct StreamedList {
    JSONValue taken = JSONValue::makeArray();
    ReadResult result;

    explicit StreamedList(const std::string& text) {
        std::istringstream input(text);
        loom::JSONStreamReader reader(input);
        // Registered before parse, which calls it while reading. The callback may hold this
        // because reader ends with the constructor.
        reader.streamMemberElements("list",
                                    [this](JSONValue&& element) { taken.append(std::move(element)); });
        result.ok = reader.parse(result.value, false);
        result.errorText = reader.errorText();
    }
};

JSONValue parsed(const char* text) {
    const ReadResult read = json_test::readString(text);
    EXPECT_TRUE(read.ok) << text;
    return read.value;
}

TEST(JSONReaderTest, OnlyTheOutermostMembersElementsAreStreamed) {
    struct Case {
        const char* label;
        const char* text;
        const char* taken;
        const char* value;
    };
    // taken is what the callback must collect and value what the reader keeps. In the first case
    // 5, {"x":[6]} and [7] are taken, while the lists below a and b stay. The member itself
    // remains as an empty array, so its key is still present.
    const Case cases[] = {
        {"nested lists kept, the outer one taken",
         R"({"a":[{"list":[4]}],"list":[5,{"x":[6]},[7]],"b":{"list":[8]}})", R"([5,{"x":[6]},[7]])",
         R"({"a":[{"list":[4]}],"b":{"list":[8]},"list":[]})"},
        {"a list that is no array is kept", R"({"list":{"y":[1]}})", "[]", R"({"list":{"y":[1]}})"},
        {"an outermost array has no members", R"([{"list":[1]}])", "[]", R"([{"list":[1]}])"},
        {"an empty list", R"({"list":[]})", "[]", R"({"list":[]})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const StreamedList read(c.text);
        ASSERT_TRUE(read.result.ok) << read.result.errorText;
        EXPECT_TRUE(read.taken == parsed(c.taken));
        EXPECT_TRUE(read.result.value == parsed(c.value));
    }
}

// Elements already taken cannot give way to a second list, as a repeated
// member otherwise does: the text is refused.
TEST(JSONReaderTest, AStreamedMemberGivenTwiceIsRefused) {
    const StreamedList read(R"({"list":[1],"list":[2]})");
    EXPECT_FALSE(read.result.ok);
    // 1 was handed out before the second list was seen, and 2 must not follow it.
    EXPECT_TRUE(read.taken == parsed("[1]"));
    EXPECT_NE(read.result.errorText.find("Member \"list\" appears twice"), std::string::npos)
        << read.result.errorText;
}

}  // namespace
