/*
 * Checks the small text helpers: cutting, trimming, replacing, splitting and quoting strings, and
 * recognising identifiers with scopes or a dot. Most tests run a table of inputs and exact results
 * through one function. Several helpers change the string or vector they are given, so each case
 * works on a fresh copy. Ranges are given as begin and end, where npos as the end means up to the
 * end of the text.
 */
#include "runtime/text/identifiers.h"
#include "runtime/text/string_helpers.h"
#include "tests/runtime/text_test_support.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using namespace std::string_literals;
using runtime_text_test::npos;

TEST(TextSpan, CopiesTheClampedRangeAndKeepsTheEndAsGiven) {
    const std::string source = "abcdef";
    const glr::TextSpan middle(source, 1, 3);
    EXPECT_EQ(middle.text, "bc");
    EXPECT_EQ(middle.begin, 1u);
    EXPECT_EQ(middle.end, 3u);
    const glr::TextSpan tail(source, 4, npos);
    EXPECT_EQ(tail.text, "ef");
    EXPECT_EQ(tail.end, npos);
    // A begin equal to the size is still valid and gives an empty text; one further, as in the
    // last line of this test, throws.
    EXPECT_EQ(glr::TextSpan(source, 6, 9).text, "");
    // An end before the begin gives an empty text. A plain end - begin would wrap round to a huge
    // length and copy "ef".
    EXPECT_EQ(glr::TextSpan(source, 4, 2).text, "");
    EXPECT_THROW(glr::TextSpan(source, 7, 8), std::out_of_range);
}

TEST(TrimWhitespace, RemovesBlanksButNotCarriageReturns) {
    struct Case {
        const char* text;
        const char* result;
    };
    // Blanks are space, tab and newline here. A carriage return stops the trimming, so of "\r\n"
    // just the newline goes; vertical tab and form feed stay as well.
    const Case cases[] = {
        {" \t value\r\n", "value\r"}, {" \t\n", ""}, {"", ""}, {"a b", "a b"}, {"\vx\f", "\vx\f"},
    };
    for (const Case& c : cases) {
        std::string s = c.text;
        glr::trimWhitespace(s);
        EXPECT_EQ(s, c.result);
    }
}

TEST(ReplaceAll, ReplacesWithoutRescanning) {
    struct Case {
        const char* text;
        const char* search;
        const char* replacement;
        uint32_t count;
        const char* result;
    };
    // The search goes on behind each replacement. "aaaa" becomes "aa" after two; looking at the
    // result again would shrink it to "a", and replacing "x" by "xx" would not end.
    const Case cases[] = {
        {"aaaa", "aa", "a", 2, "aa"}, {"x", "x", "xx", 1, "xx"}, {"a-b-c", "-", "::", 2, "a::b::c"},
        {"abc", "", "z", 0, "abc"},  // an empty search text replaces nothing
        {"abc", "d", "e", 0, "abc"},
    };
    for (const Case& c : cases) {
        std::string s = c.text;
        EXPECT_EQ(glr::replaceAll(s, c.search, c.replacement), c.count) << c.text;
        EXPECT_EQ(s, c.result);
    }
}

TEST(PrefixAndSuffix, TestsAndCommonPrefix) {
    EXPECT_TRUE(glr::startsWith("abc", ""));
    EXPECT_TRUE(glr::startsWith("abc", "ab"));
    EXPECT_FALSE(glr::startsWith("ab", "abc"));
    EXPECT_TRUE(glr::endsWith("abc", ""));
    EXPECT_TRUE(glr::endsWith("abc", "bc"));
    EXPECT_FALSE(glr::endsWith("bc", "abc"));
    std::string s = "abc";
    EXPECT_EQ(glr::keepCommonPrefix(s, "abd"), "ab");
    EXPECT_EQ(glr::keepCommonPrefix(s, ""), "");
}

TEST(StripTrailingBlanks, RemovesBlanksBeforeNewlinesAndAtTheEnd) {
    std::string s = "a \t\n  \nb\t c \t";
    glr::stripTrailingBlanks(s);
    EXPECT_EQ(s, "a\n\nb\t c");
    // The carriage return is no blank, so it stays while the space between it and the newline is
    // removed.
    std::string kept = "\r \n";
    glr::stripTrailingBlanks(kept);
    EXPECT_EQ(kept, "\r\n");
}

TEST(Identifiers, TestsAndConversions) {
    EXPECT_TRUE(glr::isIdentifier("_a9"));
    EXPECT_FALSE(glr::isIdentifier(""));
    EXPECT_FALSE(glr::isIdentifier("9a"));
    EXPECT_FALSE(glr::isIdentifier("a\xc3\xa9"));
    struct Case {
        std::string text;
        const char* identifier;
    };
    // Each unfit byte becomes one underscore, so the two bytes of U+00E9 give two. A leading digit
    // is kept behind an added underscore, and empty text gives "_" because an empty name is no
    // identifier.
    const Case cases[] = {
        {"", "_"}, {"9", "_9"}, {"a.b", "a_b"}, {"3-way bus", "_3_way_bus"}, {"\xc3\xa9", "__"}, {"\0"s, "_"},
    };
    for (const Case& c : cases) EXPECT_EQ(glr::toIdentifier(c.text), c.identifier);
}

TEST(ScanScopedIdentifier, AcceptsScopesAndPointsAtFaults) {
    struct Case {
        const char* text;
        size_t begin, end;
        bool valid;
        size_t position;
    };
    // The position is the index of the offending character. When the text runs out too early it is
    // the end as the caller gave it: 3 for "a::b" cut at 3, npos for "a::" without a limit. A
    // valid name gives npos too, so the flag has to be read first.
    const Case cases[] = {
        {"a::b_1", 0, npos, true, npos}, {"a::b", 0, 3, false, 3},  // ends with "::" at the limit
        {"a::", 0, npos, false, npos},   {"a:b", 0, npos, false, 1},   {"a::9", 0, npos, false, 3},
        {"x a", 2, npos, true, npos},    {"ab", 2, npos, false, npos},  // begin at the end
        {"a.b", 0, 5, false, 1},
    };
    for (const Case& c : cases) {
        const auto r = glr::scanScopedIdentifier(c.text, c.begin, c.end);
        EXPECT_EQ(r.first, c.valid) << c.text;
        EXPECT_EQ(r.second, c.position) << c.text;
    }
}

TEST(FindDottedNameEnd, AcceptsProtocolNamesOnly) {
    struct Case {
        const char* text;
        bool valid;
        size_t position;
    };
    // A name needs exactly one dot, after an optional scope. In "loom.Signal.x" the second dot, at
    // index 11, is the fault; a name that ends before its first dot or right behind it gives npos.
    const Case cases[] = {
        {"VELK::loom.Signal", true, npos},
        {"loom.Signal", true, npos},
        {"VELK::loom", false, npos},
        {"VELK::.Signal", false, 6},
        {"loom.Signal.x", false, 11},
        {"loom.", false, npos},
        {".Signal", false, 0},
        {"VELK::", false, npos},
        {"loom.9", false, 5},
        {"", false, npos},
    };
    for (const Case& c : cases) {
        const auto r = glr::findDottedNameEnd(c.text, 0, npos);
        EXPECT_EQ(r.first, c.valid) << c.text;
        EXPECT_EQ(r.second, c.position) << c.text;
    }
    // The range 2 to 5 holds just "a.b", so the text around it must not count as a fault.
    EXPECT_TRUE(glr::findDottedNameEnd("x a.b y", 2, 5).first);
}

TEST(QuoteCString, EscapesEveryByteClass) {
    struct Case {
        std::string text;
        bool breakLines;
        const char* quoted;
    };
    // With breakLines the literal is closed after a newline and a new one opened on the next line;
    // adjacent literals are joined again by a C compiler. Octal escapes have three digits, the
    // most C reads, so a digit that follows cannot become part of the escape.
    const Case cases[] = {
        {"a\n", true, "\"a\\n\"\n\"\""},
        {"a\n", false, "\"a\\n\""},
        {"\a\b\t\v\f\r", false, "\"\\a\\b\\t\\v\\f\\r\""},
        {"\"\\", false, "\"\\\"\\\\\""},
        {"\0"s, false, "\"\\000\""},
        {"\x80\x7f\x1f", false, "\"\\200\\177\\037\""},
        {" ~", false, "\" ~\""},
        {"", false, "\"\""},
    };
    for (const Case& c : cases) EXPECT_EQ(glr::quoteCString(c.text, c.breakLines), c.quoted);
}

TEST(SplitString, KeepsOrSkipsEmptyPieces) {
    using Pieces = std::vector<std::string>;
    struct Case {
        const char* text;
        const char* separators;
        bool skipEmpty;
        Pieces pieces;
    };
    // Each separator character splits on its own. Empty text gives no piece at all even when empty
    // pieces are kept, while a lone separator gives two.
    const Case cases[] = {
        {"", ",", false, {}},
        {",", ",", false, {"", ""}},
        {",", ",", true, {}},
        {"a,,b,", ",", false, {"a", "", "b", ""}},
        {"a,,b,", ",", true, {"a", "b"}},
        {"a b;c", " ;", false, {"a", "b", "c"}},
        {"abc", "", false, {"abc"}},
    };
    for (const Case& c : cases) {
        // The old element must be gone afterwards, since the call does not append.
        Pieces out{"stale"};
        glr::splitString(c.text, c.separators, c.skipEmpty, out, false);
        EXPECT_EQ(out, c.pieces) << c.text;
    }
    Pieces appended{"x"};
    glr::splitString("y,z", ",", false, appended, true);
    EXPECT_EQ(appended, (Pieces{"x", "y", "z"}));
}

}  // namespace
