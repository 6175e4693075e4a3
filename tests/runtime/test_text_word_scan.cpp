/*
 * Checks the scanners that split a text into words and read unsigned numbers from it. nextWord
 * reports a word and where the following one starts; the number readers differ in what they accept
 * behind the digits. Results carry a position from which a caller can go on, and an end of npos
 * means no limit.
 */
#include "runtime/text/word_scan.h"
#include "tests/runtime/text_test_support.h"

#include <gtest/gtest.h>

namespace {

using runtime_text_test::npos;
// The largest 64-bit value, which is also what "-1" reads as, because negative numbers wrap round.
constexpr uint64_t kMax = ~0ull;

TEST(NextWord, FindsWordsAndTheFollowingOne) {
    struct Case {
        const char* text;
        size_t begin, end;
        size_t start, length, next;
        bool endedByBlank;
    };
    // With no further word, next is the end as given, not the text's size. "ab" and "ab " thus
    // both give npos, and endedByBlank tells them apart. A begin at or past the end of the text
    // gives an empty word whose start is that same end.
    const Case cases[] = {
        {"ab  cd", 0, npos, 0, 2, 4, true},       {"ab  cd", 4, npos, 4, 2, npos, false},
        {"   ", 0, npos, 0, 0, npos, false},      {" \t\n", 1, 7, 1, 0, 7, false},
        {"ab ", 0, npos, 0, 2, npos, true},       {"abcd", 0, 2, 0, 2, 2, false},
        {"ab", 2, npos, npos, 0, npos, false},    {"ab", 2, 5, 5, 0, 5, false},
        {"ab", npos, npos, npos, 0, npos, false}, {"ab", npos, 9, 9, 0, 9, false},
        {"a\rb c", 0, npos, 0, 3, 4, true},  // carriage return is no blank
    };
    for (const Case& c : cases) {
        const glr::WordScan w = glr::nextWord(c.text, c.begin, c.end);
        EXPECT_EQ(w.start, c.start) << c.text << " from " << c.begin;
        EXPECT_EQ(w.length, c.length) << c.text << " from " << c.begin;
        EXPECT_EQ(w.next, c.next) << c.text << " from " << c.begin;
        EXPECT_EQ(w.endedByBlank, c.endedByBlank) << c.text << " from " << c.begin;
    }
}

struct NumberCase {
    std::string text;
    bool ok;
    uint64_t value;
    size_t next;
    bool overflow;
};

std::string repeat(char c, size_t n) {
    return std::string(n, c);
}

TEST(ParseUnsignedAt, StrictReading) {
    // The prefix picks the base: "017" is octal 15, and "09" fails as 9 is no octal digit. A minus
    // sign wraps, so -18446744073709551615 gives 1. A word has at most 63 characters, which is why
    // 64 zeros fail without overflow. A failed word leaves next at the begin, while a text without
    // a word gives the end.
    const NumberCase cases[] = {
        {"0x1F", true, 31, npos, false},
        {"017", true, 15, npos, false},
        {"  42  7", true, 42, 6, false},
        {"12ab", false, 0, 0, false},
        {"18446744073709551615", true, kMax, npos, false},
        {"18446744073709551616", false, 0, 0, true},
        {"0x10000000000000000", false, 0, 0, true},
        {"-1", true, kMax, npos, false},
        {"+5", true, 5, npos, false},
        {"-18446744073709551615", true, 1, npos, false},
        {"09", false, 0, 0, false},
        {"0x", false, 0, 0, false},
        {"x", false, 0, 0, false},
        {"", false, 0, npos, false},
        {repeat('0', 63), true, 0, npos, false},
        {repeat('0', 64), false, 0, 0, false},
    };
    for (const NumberCase& c : cases) {
        const glr::NumberScan n = glr::parseUnsignedAt(c.text, 0, npos, false);
        EXPECT_EQ(n.ok, c.ok) << c.text;
        // After a failure the value is not checked, so callers should not count on it.
        if (c.ok) {
            EXPECT_EQ(n.value, c.value) << c.text;
        }
        EXPECT_EQ(n.next, c.next) << c.text;
        EXPECT_EQ(n.overflow, c.overflow) << c.text;
    }
}

TEST(ParseUnsignedAt, AllowingTrailingText) {
    // Next points at the leftover itself when it touches the number, as in "12ab" with 2, and at
    // the following word otherwise, as in "12 ab" with 3. Too large a number is still a failure.
    const NumberCase cases[] = {
        {"12ab", true, 12, 2, false},
        {"0x1Fg h", true, 31, 4, false},
        {"12 ab", true, 12, 3, false},
        {"ab", false, 0, 0, false},
        {"99999999999999999999x", false, 0, 0, true},
        {repeat('0', 63) + "1", true, 0, 63, false},  // the 64th character is left over, not dropped
    };
    for (const NumberCase& c : cases) {
        const glr::NumberScan n = glr::parseUnsignedAt(c.text, 0, npos, true);
        EXPECT_EQ(n.ok, c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(n.value, c.value) << c.text;
        }
        EXPECT_EQ(n.next, c.next) << c.text;
        EXPECT_EQ(n.overflow, c.overflow) << c.text;
    }
}

TEST(ParseNumberPrefix, StopsInsideTheWord) {
    // The number ends at the first character that cannot belong to it: "1-10" gives 1 and stops on
    // the dash, " 0x20," gives 32 and stops on the comma at index 5.
    const NumberCase cases[] = {
        {"1-10", true, 1, 1, false},
        {"1 -10", true, 1, 2, false},
        {" 0x20,", true, 32, 5, false},
        {"7", true, 7, npos, false},
        {"-x", false, 0, 0, false},
        {"  ", false, 0, npos, false},
        {"18446744073709551616,", false, 0, 0, true},
        {repeat('0', 63) + "5", true, 0, 63, false},
    };
    for (const NumberCase& c : cases) {
        const glr::NumberScan n = glr::parseNumberPrefix(c.text, 0, npos);
        EXPECT_EQ(n.ok, c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(n.value, c.value) << c.text;
        }
        EXPECT_EQ(n.next, c.next) << c.text;
        EXPECT_EQ(n.overflow, c.overflow) << c.text;
    }
}

TEST(ParseWholeNumber, AcceptsOnlyAWholeWordOfAtMost63Characters) {
    struct Case {
        std::string text;
        bool ok;
        uint64_t value;
    };
    // Just the first word counts, so "12 34" gives 12, but that word has to be a number to its
    // end. 62 zeros and a 7 make 63 characters and still fit.
    const Case cases[] = {
        {" 0x7f ", true, 127},
        {"12 34", true, 12},
        {"12x", false, 0},
        {"18446744073709551616", false, 0},
        {repeat('1', 64), false, 0},
        {repeat('0', 62) + "7", true, 7},
        {"", false, 0},
        {"-2", true, kMax - 1},
    };
    for (const Case& c : cases) {
        // Starts as the opposite of the expected answer, so a call that does not set it fails the
        // test.
        bool ok = !c.ok;
        // A failed call must leave the caller's value alone, so this number has to survive it.
        uint64_t value = 12345;
        glr::parseWholeNumber(ok, value, c.text, 0, npos);
        EXPECT_EQ(ok, c.ok) << c.text;
        EXPECT_EQ(value, c.ok ? c.value : 12345u) << c.text;
    }
}

TEST(ParseUnsignedAt, HonoursTheRangeLimit) {
    // Characters 1 and 2 are "23"; next is then the limit 3, though more digits follow.
    const glr::NumberScan n = glr::parseUnsignedAt("123456", 1, 3, false);
    EXPECT_TRUE(n.ok);
    EXPECT_EQ(n.value, 23u);
    EXPECT_EQ(n.next, 3u);
}

}  // namespace
