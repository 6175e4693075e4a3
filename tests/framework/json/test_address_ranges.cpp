/*
 * Runs parseAddressRanges over a table of JSON texts and checks its verdict, the ranges it returns
 * and every byte it writes to the error stream. Two helpers build the long messages, and the table
 * pairs each text with its outcome. The one test compares all three results for refused texts as
 * well, because a refused list can still return ranges. The messages contain the JSON reader's
 * error records, so a change of wording there breaks this table.
 */
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

#include "framework/json/address_ranges.h"

namespace {

struct RangeCase {
    const char* label;
    std::string text;
    bool ok;
    // In ascending order of begin, whatever the order in the text. With an inclusive end, begin
    // 0x1000 and size 0x100 give 0x10FF.
    std::vector<std::pair<uint64_t, uint64_t>> ranges;  // begin, end_incl
    std::string messages;
};

// The highest 64-bit address. An inclusive end can express it, where an exclusive end would wrap
// to 0.
const uint64_t kMax = ~uint64_t{0};

// The text is passed as the message shows it, with control bytes already escaped: two carriage
// returns become the eight characters \x0d\x0d. Each reader record ends with a line break, so the
// one added here leaves a blank line before the example.
std::string formatError(const std::string& text, const std::string& readerErrors) {
    return "Format of range list is not correct!:\n" + text + "\n" + readerErrors +
           "\nExample of correct format:\n"
           "[{\"begin\":0x2f0000',\"size\":0x1000},{\"begin\":0x4f0000',\"size\":0x2000}]\n";
}

// a is the range that sorts first; both use the 16-digit hexadecimal form of the messages.
std::string overlap(const char* a, const char* b) {
    return std::string("Ranges: ") + a + " and " + b +
           " are overlapping. Ranges should not have common intersection!\n";
}

// r1100 and r1100small start at the same address but end at 0x1FFF and 0x11FF. The first still
// covers 0x1200, the second ends before 0x1800, and that decides whether a third pair is reported.
std::vector<RangeCase> rangeCases() {
    const char* r1000 = "{\"begin\": 0x0000000000001000, \"size\": 0x0000000000000100}";
    const char* big1000 = "{\"begin\": 0x0000000000001000, \"size\": 0x0000000000001000}";
    const char* r1100 = "{\"begin\": 0x0000000000001100, \"size\": 0x0000000000000f00}";
    const char* r1100small = "{\"begin\": 0x0000000000001100, \"size\": 0x0000000000000100}";
    const char* r1200 = "{\"begin\": 0x0000000000001200, \"size\": 0x0000000000000100}";
    const char* r1800 = "{\"begin\": 0x0000000000001800, \"size\": 0x0000000000000100}";
    // An invalid element is left out while valid ones stay: 5 is dropped and 8 to 15 kept.
    // Overlaps leave all ranges in the result. The bound is checked on begin + size - 1, so the
    // top address with size 1 ends on itself and is accepted, while size 2 overflows. The last
    // case gives its length of 10, since a plain literal would end at the NUL.
    return {
        {"empty", "", true, {}, ""},
        {"blank", " \t\n ", true, {}, ""},
        {"carriage returns",
         "\r\r",
         false,
         {},
         formatError("\\x0d\\x0d",
                     "Error: Number has no integral part\nat line 0 column 2\n"
                     "Error: Invalid string\nat line 0 column 2\n")},
        {"syntax error",
         "[1,]",
         false,
         {},
         formatError("[1,]",
                     "Error: Number has no integral part\nat line 0 column 0\n"
                     "Error: Invalid string\nat line 0 column 0\n"
                     "Error: Number has no integral part\nat line 0 column 3\n"
                     "Error: Invalid string\nat line 0 column 3\n")},
        {"not an array",
         "{}",
         false,
         {},
         "Ranges should be a JSON array inside square brackets []. Example: [{\"begin\":0x1000, "
         "\"size\":0x0100}]\n"},
        {"one range", "[{\"begin\":0x1000,\"size\":0x100}]", true, {{0x1000, 0x10FF}}, ""},
        {"mixed bases", "[{\"begin\":4096,\"size\":0x10}]", true, {{4096, 4111}}, ""},
        {"sorted",
         "[{\"begin\":0x3000,\"size\":1},{\"begin\":0x2000,\"size\":2}]",
         true,
         {{0x2000, 0x2001}, {0x3000, 0x3000}},
         ""},
        {"overlap",
         "[{\"begin\":0x1000,\"size\":0x100},{\"begin\":0x10FF,\"size\":1}]",
         false,
         {{0x1000, 0x10FF}, {0x10FF, 0x10FF}},
         overlap(r1000, "{\"begin\": 0x00000000000010ff, \"size\": 0x0000000000000001}")},
        {"touching",
         "[{\"begin\":0x1000,\"size\":0x100},{\"begin\":0x1100,\"size\":1}]",
         true,
         {{0x1000, 0x10FF}, {0x1100, 0x1100}},
         ""},
        {"three overlapping",
         "[{\"begin\":0x1200,\"size\":0x100},{\"begin\":0x1100,\"size\":0xF00},{\"begin\":0x1000,\"size\":"
         "0x1000}]",
         false,
         {{0x1000, 0x1FFF}, {0x1100, 0x1FFF}, {0x1200, 0x12FF}},
         overlap(big1000, r1100) + overlap(big1000, r1200) + overlap(r1100, r1200)},
        {"scan stops after the end",
         "[{\"begin\":0x1000,\"size\":0x1000},{\"begin\":0x1100,\"size\":0x100},{\"begin\":0x1800,\"size\":"
         "0x100}]",
         false,
         {{0x1000, 0x1FFF}, {0x1100, 0x11FF}, {0x1800, 0x18FF}},
         overlap(big1000, r1100small) + overlap(big1000, r1800)},
        {"empty range",
         "[{\"begin\":0x2000,\"size\":0}]",
         false,
         {},
         "Empty range :{\"begin\": 0x0000000000002000, \"size\": 0x0000000000000000}\n"},
        {"top address", "[{\"begin\":0xffffffffffffffff,\"size\":1}]", true, {{kMax, kMax}}, ""},
        {"whole space", "[{\"begin\":0,\"size\":0xffffffffffffffff}]", true, {{0, kMax - 1}}, ""},
        {"past the top",
         "[{\"begin\":0xffffffffffffffff,\"size\":2}]",
         false,
         {},
         "Error end_incl (begin + size -1) overflow. Expected value in [0, 0xffffffffffffffff] in object: "
         "{\n    \"begin\" : 18446744073709551615,\n    \"size\" : 2\n}\n"},
        {"unknown key",
         "[{\"begin\":1,\"size\":1,\"end\":2}]",
         false,
         {},
         "error related to key \"end\" (unexpected key):  in object: "
         "{\n    \"begin\" : 1,\n    \"end\" : 2,\n    \"size\" : 1\n}\n"},
        {"unknown key with control bytes",
         "[{\"begin\":1,\"size\":1,\"e\\u001bnd\":2}]",
         false,
         {},
         "error related to key \"e\\x1bnd\" (unexpected key):  in object: "
         "{\n    \"begin\" : 1,\n    \"e\\u001bnd\" : 2,\n    \"size\" : 1\n}\n"},
        {"negative begin",
         "[{\"begin\":-1,\"size\":1}]",
         false,
         {},
         "error related to key \"begin\" (expected value in the range ): 0..18446744073709551615\n"
         " in object: {\n    \"begin\" : -1,\n    \"size\" : 1\n}\n"},
        {"fractional begin",
         "[{\"begin\":1.5,\"size\":1}]",
         false,
         {},
         "error related to key \"begin\" (the first address of the range): expected type integer but actual "
         "type "
         "is floating point\n in object: {\n    \"begin\" : 1.5,\n    \"size\" : 1\n}\n"},
        {"whole double", "[{\"begin\":16.0,\"size\":1}]", true, {{16, 16}}, ""},
        {"missing size with string begin",
         "[{\"begin\":\"x\"}]",
         false,
         {},
         "error related to key \"begin\" (the first address of the range): expected type integer but actual "
         "type "
         "is string\nerror related to key \"size\" (the size of the range): required key missing\n"
         " in object: {\n    \"begin\" : \"x\"\n}\n"},
        {"element not an object",
         "[5,{\"begin\":8,\"size\":8}]",
         false,
         {{8, 15}},
         "error: range: expected type object but actual type is integer\n in object: 5\n"},
        {"trailing text ignored", "[] x", true, {}, ""},
        {"stops at NUL", std::string("[]\0garbage", 10), true, {}, ""},
    };
}

TEST(AddressRangesTest, Table) {
    for (const auto& c : rangeCases()) {
        // Adds the label to each failure below, since all cases share the same source lines.
        SCOPED_TRACE(c.label);
        std::ostringstream errors;
        const AddressRangeParseResult result = parseAddressRanges(c.text, errors);
        EXPECT_EQ(result.ok, c.ok);
        EXPECT_EQ(errors.str(), c.messages);
        // Pairs bring the comparison that EXPECT_EQ needs, so the range type does not have to
        // provide one.
        std::vector<std::pair<uint64_t, uint64_t>> ranges;
        for (const auto& r : result.ranges) ranges.emplace_back(r.begin, r.end_incl);
        EXPECT_EQ(ranges, c.ranges);
    }
}

}  // namespace
