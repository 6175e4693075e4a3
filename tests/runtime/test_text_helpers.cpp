/*
 * Pins down the exact results of the small text functions in glr: size-suffixed integers, counted
 * replacement, C escaping and its inverse, quoting, trimming, prefix tests and quote-aware
 * splitting. The larger tests hold a local table of inputs and expected outputs and run each row
 * through one function, streaming the input or expected text so that a failure names its row.
 * Escaping and unescaping are tested separately against fixed strings and then together as a round
 * trip over all byte values. The tests share no state, so they can run in any order.
 */
#include "runtime/text/escaping.h"
#include "runtime/text/text_helpers.h"

#include <gtest/gtest.h>

namespace {

using namespace std::string_literals;

TEST(ParseSizedInteger, ReadsPrefixesSuffixesAndSigns) {
    struct Case {
        const char* text;
        int base;
        int64_t value;
        size_t end;
    };
    // Base 0 takes the base from the prefix, so "010" is octal 8, while an explicit base still
    // accepts its own prefix. The end is the index after the last character used: "12q" gives 12
    // and end 2, and in "  +3G" the skipped blanks count, giving 5.
    const Case cases[] = {
        {"4k", 0, 4096, 2},
        {"0x10k", 0, 16, 4},  // suffixes only in base 10
        {"-2m", 0, -2097152, 3},
        {"010", 0, 8, 3},
        {"12q", 0, 12, 2},
        {"  +3G", 0, 3ll << 30, 5},
        {"1t", 10, 1ll << 40, 2},
        {"1P", 0, 1ll << 50, 2},
        {"0b101", 0, 5, 5},
        {"0x1F", 16, 31, 4},
        {"1F", 16, 31, 2},
        {"0b11", 2, 3, 4},
        {"0b11", 16, 0xb11, 4},  // 'b' is a hexadecimal digit
        {"zz", 36, 35 * 36 + 35, 2},
        {"\t\r\v\f7", 0, 7, 5},
        {"-0", 0, 0, 2},
        {"18446744073709551616", 10, 0, 20},  // wraps modulo 2^64
    };
    for (const Case& c : cases) {
        // No row expects 99, so a call that leaves the end argument unwritten fails the check
        // below.
        size_t end = 99;
        EXPECT_EQ(glr::parseSizedInteger(c.text, end, c.base), c.value) << c.text;
        EXPECT_EQ(end, c.end) << c.text;
    }
}

TEST(ReplaceAllCounting, CountsAndNeverRescansInsertedText) {
    struct Case {
        const char* text;
        const char* search;
        const char* replacement;
        size_t count;
        const char* result;
    };
    // In "aaaa" the matches at 0 and 2 leave "aa"; scanning the result again would shrink it to
    // "a". Replacing "b" by "bb" would never finish if inserted text were searched. An empty
    // search text matches nothing and leaves the string alone.
    const Case cases[] = {
        {"aaaa", "aa", "a", 2, "aa"}, {"abc", "b", "bb", 1, "abbc"}, {"abc", "", "x", 0, "abc"},
        {"", "a", "b", 0, ""},        {"a.b.c", ".", "", 2, "abc"},
    };
    for (const Case& c : cases) {
        std::string s = c.text;
        EXPECT_EQ(glr::replaceAllCounting(s, c.search, c.replacement), c.count) << c.text;
        EXPECT_EQ(s, c.result);
    }
}

TEST(CEscape, EscapesByteByByte) {
    struct Case {
        std::string text;
        bool trigraphs;
        const char* escaped;
    };
    // A byte without a short form becomes \x and two digits unless the next character is a
    // hexadecimal digit, which a C compiler would read into the same escape. Byte 1 before "z" is
    // therefore \x01, but before "1" it is the three-digit octal \001. The form feed gets \x0c,
    // and a double quote gets \042. With the trigraph flag the first of two question marks is
    // escaped, which breaks the pair; a single one stays.
    const Case cases[] = {
        {"\x01z", false, "\\x01z"},
        {"\x01"
         "1",
         false, "\\0011"},
        {"\a", false, "\\a"},
        {"'\\\"", false, "\\'\\\\\\042"},
        {"\b\t\n\v\r", false, "\\b\\t\\n\\v\\r"},
        {"\f", false, "\\x0c"},
        {"\x80\xff", false, "\\x80\\xff"},
        {"\0a"s, false, "\\000a"},
        {"a@b?\?=", false, "a@b?\?="},
        {"a@b?\?=", true, "a\\100b\\x3f?="},
        {"?", true, "?"},
        {"plain text 123", true, "plain text 123"},
    };
    for (const Case& c : cases) EXPECT_EQ(glr::cEscape(c.text, c.trigraphs), c.escaped) << c.escaped;
}

TEST(CEscape, QuotingAddsTheQuoteCharacter) {
    EXPECT_EQ(glr::quoteChar('\n', '\''), "'\\n'");
    EXPECT_EQ(glr::quoteChar('\x7f', '\''), "'\\x7f'");
    // The inner quote is written as \042, so no bare quote character appears between the outer
    // two.
    EXPECT_EQ(glr::quoteText("a\"b", '"'), "\"a\\042b\"");
    EXPECT_EQ(glr::quoteText("@?", '`'), "`@?`");
}

TEST(CUnescape, ReversesEscapes) {
    struct Case {
        const char* text;
        std::string result;
    };
    // Octal escapes take at most three digits and hexadecimal ones at most two, so "\x414" is "A"
    // followed by "4", unlike in C. An \x without digits gives a NUL byte, an unknown escape gives
    // its own character, and a lone backslash at the end is dropped.
    const Case cases[] = {
        {"\\a\\b\\f\\n\\r\\t\\v", "\a\b\f\n\r\t\v"},
        {"\\101\\1012", "AA2"},
        {"\\0", "\0"s},
        {"\\7z", "\7z"},
        {"\\x41\\x4", "A\x04"},
        {"\\x414", "A4"},
        {"\\xg", "\0g"s},
        {"\\q\\\\\\'", "q\\'"},
        {"end\\", "end"},
        {"\\377", "\xff"},
    };
    for (const Case& c : cases) EXPECT_EQ(glr::cUnescape(c.text), c.result) << c.text;
}

TEST(CUnescape, UndoesCEscapeForEveryByte) {
    std::string all;
    // Ascending order also puts each byte before its successor, so the choice of escape by the
    // following character is exercised, as with '/' before '0'.
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    EXPECT_EQ(glr::cUnescape(glr::cEscape(all, true)), all);
    EXPECT_EQ(glr::cUnescape(glr::cEscape(all, false)), all);
}

TEST(Unquote, RemovesOneMatchingPair) {
    struct Case {
        const char* text;
        const char* result;
    };
    // A pair needs two characters, so a lone quote stays. Only the outermost pair goes: "''x''"
    // becomes "'x'".
    const Case cases[] = {
        {"'", "'"},       {"\"\"", ""},   {"'a'", "a"},     {"`a`", "a"},
        {"\"a'", "\"a'"}, {"(a)", "(a)"}, {"''x''", "'x'"}, {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(glr::unquote(c.text), c.result) << c.text;
}

TEST(Literals, IdentifiersStayAndOtherTextsAreQuoted) {
    // Here an inner double quote becomes \", where cEscape writes \042.
    EXPECT_EQ(glr::toDoubleQuotedLiteral("a\\b\"c"), "\"a\\\\b\\\"c\"");
    EXPECT_EQ(glr::identifierOrLiteral("_x9"), "_x9");
    EXPECT_EQ(glr::identifierOrLiteral("9x"), "\"9x\"");
    EXPECT_EQ(glr::identifierOrLiteral(""), "\"\"");
    EXPECT_EQ(glr::joinTexts({"a", "b c", "d"}, ", ", true), "a, \"b c\", d");
    EXPECT_EQ(glr::joinTexts({"a", "b c"}, "+", false), "a+b c");
    EXPECT_EQ(glr::joinTexts({}, ",", true), "");
}

TEST(TextTests, IdentifiersPrefixesAndSuffixes) {
    EXPECT_TRUE(glr::isIdentifierText("_a1"));
    EXPECT_FALSE(glr::isIdentifierText("1a"));
    EXPECT_FALSE(glr::isIdentifierText(""));
    EXPECT_FALSE(glr::isIdentifierText("a-b"));
    // A null text is accepted and answers false, here and in the prefix and suffix tests below.
    EXPECT_FALSE(glr::isIdentifierText(nullptr));
    EXPECT_TRUE(glr::startsWithText("abc", "ab"));
    EXPECT_TRUE(glr::startsWithText("abc", ""));
    EXPECT_FALSE(glr::startsWithText("ab", "abc"));
    EXPECT_FALSE(glr::startsWithText(nullptr, "a"));
    EXPECT_TRUE(glr::endsWithText("abc", "bc"));
    EXPECT_FALSE(glr::endsWithText("bc", "abc"));
    EXPECT_FALSE(glr::endsWithText("abc", nullptr));
    // Comparison ends at the first difference, so the equal "d" behind it does not count.
    EXPECT_EQ(glr::commonPrefix("abcd", "abxd"), "ab");
    EXPECT_EQ(glr::commonSuffix("xbcd", "abcd"), "bcd");
    EXPECT_EQ(glr::commonSuffix("abc", ""), "");
}

TEST(TextTests, SlashesAndTrimming) {
    std::string path = "a\\b\\\\c";
    glr::toForwardSlashes(path);
    // Each backslash is converted by itself; a doubled one is not merged.
    EXPECT_EQ(path, "a/b//c");
    std::string text = " \t\r\n\v\fvalue \r\n";
    glr::trimSpaces(text);
    EXPECT_EQ(text, "value");
    std::string blank = " \r\n ";
    glr::trimSpaces(blank);
    EXPECT_EQ(blank, "");
}

TEST(SplitQuoted, SplitsOutsideQuotes) {
    using Pieces = std::vector<std::string>;
    struct Case {
        const char* text;
        bool trim, unquote;
        Pieces pieces;
    };
    // Trimming has to come before unquoting: in the third row the quotes reach the ends of their
    // piece only once the outer blanks are gone. The escaped quote there does not close the quoted
    // part, and its backslash is kept. A trailing separator adds an empty piece, but an empty text
    // gives no pieces at all. An unclosed quote runs to the end of the text.
    const Case cases[] = {
        {"a,'b,c',d", false, false, {"a", "'b,c'", "d"}},
        {"a,'b,c',d", false, true, {"a", "b,c", "d"}},
        {" a , \"x,\\\"y\" ", true, true, {"a", "x,\\\"y"}},
        {"a,", false, false, {"a", ""}},
        {",", false, false, {"", ""}},
        {"", false, false, {}},
        {"'open,quote", false, false, {"'open,quote"}},
        {"'ends in backslash\\", false, false, {"'ends in backslash\\"}},
        {"x\\,y", false, false, {"x\\", "y"}},  // a backslash protects only inside quotes
    };
    for (const Case& c : cases)
        EXPECT_EQ(glr::splitQuoted(c.text, ',', c.trim, c.unquote), c.pieces) << c.text;
}

}  // namespace
