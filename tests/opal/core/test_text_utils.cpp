/*
 * Tests the text helpers: wildcard matching, parsing of flags, sizes and environment values, UTF-8
 * checks, splitting, number formatting, JSON quoting and printf-style formatting. Inputs and
 * expected results stand side by side in tables or single lines, with weight on the odd cases
 * where a caller could guess wrong. The tests share no objects, but two touch process state: one
 * sets and clears an environment variable, the other renames the running thread.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdarg>
#include <cstdlib>
#include <pthread.h>
#include <sstream>
#include <string>
#include <vector>

#include "opal/core/opal_text_utils.h"
#include "tests/support/process_clock.h"

using namespace opal::r0main;

TEST(OpalText, WildcardMatch) {
    struct Case {
        const char* pattern;
        const char* text;
        bool match;
    };
    // A set takes exactly one character, so "x[!a]" does not match "x". A "]" right after the
    // opening bracket and a "-" right before the closing one are literal. In "[a-c-e]" the c ends
    // one range and starts the next, so d matches. An unclosed set or a trailing backslash matches
    // none of the texts tried.
    const Case cases[] = {
        {"a*c", "abbbc", true},   {"a*c", "ac", true},
        {"a*c", "acb", false},    {"a?c", "ac", false},
        {"a?c", "abc", true},     {"[a-c]x", "bx", true},
        {"[a-c]x", "dx", false},  {"[!a-c]x", "dx", true},
        {"[!a-c]x", "ax", false}, {"[]]", "]", true},
        {"[]]", "a", false},      {"[a-]", "-", true},
        {"[a-]", "a", true},      {"\\*", "*", true},
        {"\\*", "a", false},      {"x[!a]", "x", false},
        {"", "", true},           {"", "a", false},
        {"*", "", true},          {"a\\", "a", false},
        {"[a-c-e]", "d", true},   {"[a-c-e]", "f", false},
        {"[abc", "a", false},     {"*[abc", "xa", false},
        {"*.x", "a.b.x", true},   {"**b", "aab", true},
        {"a*b*c", "axbyc", true}, {"a*b*c", "axbyd", false},
        {"\\\\", "\\", true},     {"?*", "", false},
        {"*?", "ab", true},       {"[\xe0-\xef]", "\xe5", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wildcardMatch(c.pattern, c.text), c.match) << c.pattern << " / " << c.text;
    EXPECT_TRUE(wildcardMatch(std::string("cpu*"), std::string("cpu0")));
}

// A matcher that tries each way of placing the stars would have about 10^21 choices for the six
// a's among 10000 before giving up on the missing b. The time limit therefore fails any
// exponential backtracking.
TEST(OpalText, WildcardMatchWithManyStarsIsFast) {
    const std::string name(10000, 'a');
    zrk_test::ProcessClock clock;
    EXPECT_FALSE(wildcardMatch("*a*a*a*a*a*a*b", name.c_str()));
    EXPECT_TRUE(wildcardMatch("*a*a*a*a*a*a*a", name.c_str()));
    EXPECT_LT(clock.seconds(), 1.0);
}

TEST(OpalText, ParseBool) {
    struct Case {
        const char* text;
        bool value;
        bool error;
    };
    const Case cases[] = {
        {" Yes ", true, false}, {"DISABLED", false, false}, {"0x10", true, false}, {"0.0", false, false},
        {"-2.5", true, false},  {"enable", true, false},    {"f", false, false},   {"maybe", false, true},
        {"", false, true},      {"\f1", true, false},
    };
    for (const Case& c : cases) {
        // Preset to the opposite of what is expected, so the parser must write the flag on success
        // as well as on failure.
        bool error = !c.error;
        EXPECT_EQ(parseBool(c.text, error), c.value) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

TEST(OpalText, ParseSizeWithSuffix) {
    struct Case {
        const char* text;
        uint64_t value;
        bool error;
    };
    // Suffixes are powers of 1024, and kilo is a lower-case k only, so "4K" is an error. A suffix
    // without digits counts as 0 without an error. "16E" is 16 * 2^60 = 2^64, which wraps to 0 and
    // is not reported either.
    const Case cases[] = {
        {"4k", 4096, false}, {"1M", 1048576, false}, {"0x10G", 16ULL << 30, false},
        {"12", 12, false},   {"k", 0, false},        {"4K", 0, true},
        {"4kB", 0, true},    {"", 0, true},          {"1E", 1ULL << 60, false},
        {"16E", 0, false},   {"x", 0, true},
    };
    for (const Case& c : cases) {
        bool error = !c.error;
        EXPECT_EQ(parseSizeWithSuffix(c.text, error), c.value) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

TEST(OpalText, LooksLikeFloatAndUtf8) {
    EXPECT_TRUE(looksLikeFloat("1e5"));
    // After 0x the e is a hex digit and no exponent; a hex float needs p, as on the next line.
    EXPECT_FALSE(looksLikeFloat("0x1e5"));
    EXPECT_TRUE(looksLikeFloat("0x1p3"));
    EXPECT_TRUE(looksLikeFloat("1.0"));
    EXPECT_FALSE(looksLikeFloat("e"));
    EXPECT_FALSE(looksLikeFloat("12"));

    // In turn: an overlong form, a surrogate, a value above U+10FFFF, a sequence cut short, a
    // stray continuation byte and a lead byte that UTF-8 does not have.
    EXPECT_FALSE(isValidUtf8("\xC0\x80"));
    EXPECT_FALSE(isValidUtf8("\xED\xA0\x80"));
    EXPECT_FALSE(isValidUtf8("\xF4\x90\x80\x80"));
    EXPECT_FALSE(isValidUtf8("\xE2\x82"));
    EXPECT_FALSE(isValidUtf8("\x80"));
    EXPECT_FALSE(isValidUtf8("\xF8\x80\x80\x80"));
    EXPECT_TRUE(isValidUtf8("\xE2\x82\xAC"));
    EXPECT_TRUE(isValidUtf8("\xF0\x9F\x98\x80 ok"));
    EXPECT_TRUE(isValidUtf8(""));
}

TEST(OpalText, EnvironmentNumbers) {
    ::setenv("OPAL_TEST_ENV_U64", "0x20", 1);
    EXPECT_EQ(getEnvU64("OPAL_TEST_ENV_U64", 5), 32u);
    ::setenv("OPAL_TEST_ENV_U64", "nonsense", 1);
    // A value that is set but is no number gives 0; the default is used only when the variable is
    // missing.
    EXPECT_EQ(getEnvU64("OPAL_TEST_ENV_U64", 5), 0u);
    ::unsetenv("OPAL_TEST_ENV_U64");
    EXPECT_EQ(getEnvU64("OPAL_TEST_ENV_U64", 5), 5u);
}

TEST(OpalText, Transforms) {
    EXPECT_EQ(stripWhitespace(" \t\n\r\vx y\v "), "x y");
    // Vertical tabs are stripped but form feeds are not, although parseBool above accepts "\f1".
    EXPECT_EQ(stripWhitespace("\fx\f"), "\fx\f");
    EXPECT_EQ(stripWhitespace("   "), "");
    EXPECT_EQ(toLowerCase("AbC\xC3"), "abc\xC3");
    EXPECT_EQ(makeCanonicalName("9lives.x"), "_9lives_x");
    EXPECT_EQ(makeCanonicalName(""), "");
    std::string text = "aXbXc";
    // The replacement contains the text searched for, so the search must go on behind what was
    // inserted or it would never end. An empty search text changes nothing.
    replaceAllOccurrences(text, "X", "XX");
    EXPECT_EQ(text, "aXXbXXc");
    replaceAllOccurrences(text, "", "y");
    EXPECT_EQ(text, "aXXbXXc");
    EXPECT_TRUE(startsWith("abc", "ab"));
    EXPECT_FALSE(startsWith("a", "ab"));
    EXPECT_TRUE(startsWithNoCase("ABC", "ab"));
    EXPECT_TRUE(equalsNoCase("", ""));
    EXPECT_FALSE(equalsNoCase("a", "ab"));
    EXPECT_TRUE(containsText("abc", ""));
    EXPECT_TRUE(isNameOrChildOf("a.b", "a"));
    // A child needs a dot after the parent's name; a shared prefix is not enough. The empty parent
    // accepts "x".
    EXPECT_FALSE(isNameOrChildOf("ab", "a"));
    EXPECT_TRUE(isNameOrChildOf("x", ""));
}

TEST(OpalText, SplitString) {
    using List = std::vector<std::string>;
    // The number limits the splits, not the parts: 1 gives two parts with the rest left whole. 0
    // and -1 both mean no limit.
    EXPECT_EQ(splitString("a.b.c", '.', 1), (List{"a", "b.c"}));
    EXPECT_EQ(splitString("a.b.c", '.', 0), (List{"a", "b", "c"}));
    EXPECT_EQ(splitString("a,,b", ',', 0, false, true), (List{"a", "b"}));
    EXPECT_EQ(splitString("a.", '.'), (List{"a", ""}));
    EXPECT_EQ(splitString(" a , b ", ',', -1, true), (List{"a", "b"}));
    // Empty text gives no parts at all, whereas "a." above gives an empty last one.
    EXPECT_TRUE(splitString("", ',').empty());
}

TEST(OpalText, NumberFormatting) {
    // 1536 / 1000 rounds to 1.54, while with the second argument true the step is 1024 and gives
    // 1.50.
    EXPECT_EQ(formatScaledNumber(2, false, false, 1536), "  1.54 k");
    EXPECT_EQ(formatScaledNumber(2, true, false, 1536), "  1.50 k");
    EXPECT_EQ(formatScaledNumber(2, false, true, 512), " 512 ");
    EXPECT_EQ(formatScaledNumber(2, false, false, 0.002), "  2.00 m");
    // Scaled to milli this would round to 1000.00 m, so the prefix has to be chosen with the
    // rounding in mind. Zero, on the next line, ends at the smallest prefix.
    EXPECT_EQ(formatScaledNumber(2, false, false, 0.9999995), "  1.00 ");
    EXPECT_EQ(formatScaledNumber(2, false, false, 0), "  0.00 y");
    EXPECT_EQ(formatHexNumber(255, 0, true, true), "0xff");
    EXPECT_EQ(formatHexNumber(255, 4, false, false), "  FF");
    EXPECT_EQ(formatNumber(42, "%05llu"), "00042");
    EXPECT_EQ(formatBytesHex({0x0A, 0xFF}, ":", true), "0A:FF");
    EXPECT_EQ(formatBytesHex({0x0A}, ":", false), "A");
    EXPECT_EQ(formatWordsHex({1, 0xAB}, " ", true), "0000000000000001 00000000000000AB");
    std::ostringstream words;
    printU64Array(words, {1, 0xAB});
    printU64Array(words, {});
    EXPECT_EQ(words.str(), "[0x1, 0xAB][]");
}

TEST(OpalText, JsonStrings) {
    EXPECT_EQ(quoteString("a\"b\\c", true), "\"a\\\"b\\\\c\"");
    EXPECT_EQ(quoteString("\b\t\n\f\r~}\x7f\xc3\x01", false), "\\b\\t\\n\\f\\r~}\\u007f\\ufffd\\u0001");
    std::ostringstream out;
    // The 17 shows that the stream is handed back in decimal: had the hex mode of the escape
    // stayed on, it would print as 11.
    writeJsonString(out, "\x01", 1, false) << 17;
    EXPECT_EQ(out.str(), "\\u000117");
    std::ostringstream list;
    printQuotedStringList(list, {"a", "b\"c"});
    EXPECT_EQ(list.str(), "[\"a\", \"b\\\"c\"]");
}

// Well-formed UTF-8 passes through, from the smallest to the largest
// sequence of each length, but for the C1 controls; each byte that starts no well-formed sequence is
// written as the escape of U+FFFD.
TEST(OpalText, JsonStringsKeepUtf8AndReplaceOtherBytes) {
    struct Case {
        const char* bytes;
        const char* written;
    };
    const Case cases[] = {
        {"\xC2\xA0 \xDF\xBF", "\xC2\xA0 \xDF\xBF"},
        {"\xC2\x80 \xC2\x9B", "\\u0080 \\u009b"},  // C1 controls, escaped
        {"\xE0\xA0\x80 \xEF\xBF\xBF", "\xE0\xA0\x80 \xEF\xBF\xBF"},
        {"\xF0\x90\x80\x80 \xF4\x8F\xBF\xBF", "\xF0\x90\x80\x80 \xF4\x8F\xBF\xBF"},
        {"\x80"
         "A",
         "\\ufffdA"},                                          // stray continuation
        {"\xC0\x80", "\\ufffd\\ufffd"},                        // overlong
        {"\xE0\x9F\xBF", "\\ufffd\\ufffd\\ufffd"},             // overlong
        {"\xED\xA0\x80", "\\ufffd\\ufffd\\ufffd"},             // surrogate
        {"\xF4\x90\x80\x80", "\\ufffd\\ufffd\\ufffd\\ufffd"},  // above U+10FFFF
        {"\xF5\x80", "\\ufffd\\ufffd"},                        // no lead byte
        {"\xE2\x82", "\\ufffd\\ufffd"},                        // cut short
        {"\xE2\x82\xAC\xFF", "\xE2\x82\xAC\\ufffd"},
    };
    for (const Case& c : cases) EXPECT_EQ(quoteString(c.bytes, false), c.written) << c.written;
}

namespace {
// stringvprintf takes a va_list, so this wrapper turns a plain argument list into one.
std::string format(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::string text = stringvprintf(fmt, args);
    va_end(args);
    return text;
}
}  // namespace

TEST(OpalText, StringVPrintf) {
    EXPECT_EQ(format("%s-%d", "x", 5), "x-5");
    // With its terminator this text takes exactly 1024 bytes, and the next one goes far beyond, so
    // a fixed buffer or an off-by-one in its size would cut the result.
    const std::string exact(1023, 'a');
    EXPECT_EQ(format("%s", exact.c_str()), exact);
    const std::string longer(5000, 'b');
    EXPECT_EQ(format("<%s>", longer.c_str()), "<" + longer + ">");
}

TEST(OpalText, ThreadNameIsCutTo15Characters) {
    // Linux allows 16 bytes for a thread name, terminator included, and refuses a longer one
    // outright, so it must be cut before it is set.
    setCurrentThreadName("a-thread-name-that-is-long");
    // Larger than the limit, so the cut seen below cannot come from reading the name back.
    char name[32] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    EXPECT_STREQ(name, "a-thread-name-t");
    EXPECT_GT(getProcessId(), 0);
}
