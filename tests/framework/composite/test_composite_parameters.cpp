// The parameter functions of a composite over its own parameter table and
// the two construction passes that fill the values.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/framework/composite/composite_fixture.h"

namespace {

using composite_test::Log;
using composite_test::Pair;

// Puts one small composite through its integer, text and name-lookup parameter functions, then
// through construction from given texts. The tests share no state: each builds its own log and
// component, so only the order of accesses within a test matters. Reads and writes answer with a
// status, expected here as 0 for done, 1 for an undefined id, 3 for a null pointer and 5 for a
// value out of range. The construction test also compares the built component with values computed
// from its description alone.
TEST(CompositeParameters, ReadsAndWritesByKind) {
    Log log;
    Pair pair({}, log);
    const struct {
        uint32_t id;
        uint64_t written;
        uint32_t status;
        uint64_t readBack;
    } cases[] = {
        {0x10, 5, 0, 1},  // bool: any value but 0 is true
        {0x10, 0, 0, 0},
        {0x11, uint64_t(-5), 0, uint64_t(-5)},  // signed storage reads sign-extended
        {0x11, 100, 0, 100},
        {0x11, 101, 5, 100},  // out of range: refused, value kept
        {0x11, 0x1FFFFFFFFull, 5, 100},
        {0x11, uint64_t(-6), 5, 100},
        {0x12, 0x1FF, 0, 0xFF},  // no range: low 8 bits, zero-extended
    };
    // The rows run in order on the same pair, so a refused write must read back what an earlier
    // row stored: 101 leaves the 100 written just before it. 0x1FFFFFFFF cut to 32 bits would be
    // -1, inside -5..100, so its refusal shows that the range is checked on the full value.
    for (const auto& c : cases) {
        EXPECT_EQ(pair.parameter_write_func(c.id, &c.written), c.status)
            << std::hex << c.id << " " << c.written;
        uint64_t value = 0;
        EXPECT_EQ(pair.parameter_read_func(c.id, &value), 0u);
        EXPECT_EQ(value, c.readBack) << std::hex << c.id << " " << c.written;
    }
    std::string text;
    EXPECT_EQ(pair.parameter_write_string_func(0x13, "xyz"), 0u);
    EXPECT_EQ(pair.parameter_read_string_func(0x13, text), 0u);
    EXPECT_EQ(text, "xyz");
    // The id is defined, so status 3 comes from the null pointer alone.
    EXPECT_EQ(pair.parameter_read_func(0x11, nullptr), 3u);
    EXPECT_EQ(pair.parameter_write_func(0x11, nullptr), 3u);
}

TEST(CompositeParameters, UndefinedIdsAreNamedOnStandardOutput) {
    Log log;
    Pair pair({}, log);
    uint64_t value = 0;
    std::string text;
    const struct {
        const char* function;
        std::function<uint32_t()> call;
    } cases[] = {
        {"parameter_read_func", [&] { return pair.parameter_read_func(0x1000005d, &value); }},
        {"parameter_write_func", [&] { return pair.parameter_write_func(0x1000005d, &value); }},
        {"parameter_read_string_func", [&] { return pair.parameter_read_string_func(0x1000005d, text); }},
        {"parameter_write_string_func", [&] { return pair.parameter_write_string_func(0x1000005d, text); }},
        // A text id through the integer pair, and the other way round.
        {"parameter_read_func", [&] { return pair.parameter_read_func(0x13, &value); }},
        {"parameter_read_string_func", [&] { return pair.parameter_read_string_func(0x11, text); }},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(c.call(), 1u) << c.function;
        const std::string printed = testing::internal::GetCapturedStdout();
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test; the id digits that follow differ between rows.
        EXPECT_EQ(
            printed.rfind(
                std::string("error: Component__Pair::") + c.function + ": undefined parameter id '0x", 0),
            0u)
            << printed;
    }
    testing::internal::CaptureStdout();
    pair.parameter_read_func(0x1000005d, &value);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "error: Component__Pair::parameter_read_func: undefined parameter id '0x1000005d'\n");
}

TEST(CompositeParameters, NamesMapToIds) {
    Log log;
    Pair pair({}, log);
    EXPECT_EQ(pair.parameter_name_to_id_func("level"), 0x11u);
    EXPECT_EQ(pair.parameter_name_to_id_func("label"), 0x13u);
    // The empty name has its own answer, apart from the 0 for an unknown name. Matching is exact
    // in case and spaces.
    EXPECT_EQ(pair.parameter_name_to_id_func(""), 0xFFFFFFFFu);
    EXPECT_EQ(pair.parameter_name_to_id_func("Level"), 0u);
    EXPECT_EQ(pair.parameter_name_to_id_func("level "), 0u);
}

// Construction, and the own values computed from the same parameters.
TEST(CompositeParameters, ConstructionReadsClampsAndDefaults) {
    // Construction clamps a level that a later write would refuse: 900 becomes 100 and -9 becomes
    // -5. An empty flag turns 0 although a missing one defaults to 1, while an empty level falls
    // back to 7.
    const struct {
        loom::Params given;
        int64_t flag, level, byte;
        const char* label;
    } cases[] = {
        {{}, 1, 7, 0, "abc"},
        {{{"flag", "FALSE"}, {"level", "3"}, {"byte", "300"}, {"label", "x"}}, 0, 3, 300 & 0xFF, "x"},
        {{{"flag", "0"}, {"level", "900"}}, 0, 100, 0, "abc"},
        {{{"flag", ""}, {"level", "-9"}}, 0, -5, 0, "abc"},
        {{{"level", ""}}, 1, 7, 0, "abc"},
    };
    for (const auto& c : cases) {
        Log log;
        Pair pair(c.given, log);
        EXPECT_EQ(pair.integerParameter(composite_test::kFlag), c.flag);
        EXPECT_EQ(pair.integerParameter(composite_test::kLevel), c.level);
        EXPECT_EQ(pair.integerParameter(composite_test::kByte), c.byte);
        EXPECT_EQ(pair.textParameter(composite_test::kLabel), c.label);
        // What a tool computes without building the component.
        const loom::Params expected = {{"flag", std::to_string(c.flag)},
                                       {"level", std::to_string(c.level)},
                                       {"byte", std::to_string(c.byte)},
                                       {"label", c.label}};
        // The computed texts are normalized, not copied from the input: "FALSE" comes out as "0"
        // and "300" as "44".
        EXPECT_EQ(loom::ownValuesOf(composite_test::kPairDescription, c.given), expected);
    }
}

}  // namespace
