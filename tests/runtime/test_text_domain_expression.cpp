/*
 * Checks the parser of lists such as d1(a, b), d2(c): its verdict, the position it stopped at, the
 * entries it read and the error text with its caret. The table cases go through one helper that
 * turns these into strings; others call the parser directly to look at item offsets or to pass no
 * error stream.
 */
#include "runtime/text/domain_expression.h"
#include "tests/runtime/text_test_support.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using runtime_text_test::npos;

struct ParsedExpression {
    bool ok;
    size_t position;
    std::string entries;  // each entry written back, one per line
    std::string errors;
};

// Entries are written back whatever the verdict, so those read before a fault show up beside the
// error.
ParsedExpression parse(const std::string& text, size_t begin = 0, size_t end = npos) {
    std::vector<glr::DomainEntry> out;
    std::ostringstream err;
    const auto r = glr::parseDomainExpression(text, out, &err, begin, end);
    std::ostringstream written;
    for (const auto& e : out) {
        glr::writeDomainEntry(e, written);
        written << '\n';
    }
    return {r.first, r.second, written.str(), err.str()};
}

TEST(ParseDomainExpression, ReadsEntriesAndReportsFaults) {
    struct Case {
        const char* text;
        bool ok;
        size_t position;
        const char* entries;
        const char* errors;
    };
    // An item may be empty, as in "d(a,)", and so may the whole text, but a comma after an entry
    // must be followed by another. The caret is indented by the message's prefix plus the offset:
    // in "d1(a) d2(b)", 14 and 6 make 20. A fault met at the end of the text gives npos instead of
    // an offset.
    const Case cases[] = {
        {"d1(a, b), d2(c)", true, npos, "d1(a, b)\nd2(c)\n", ""},
        {"d1(a(x, y), b)", true, npos, "d1(a(x, y), b)\n", ""},
        {"  big domain ( one item , two )  ", true, npos, "big domain(one item, two)\n", ""},
        {"d()", true, npos, "d()\n", ""},
        {"d(a,)", true, npos, "d(a, )\n", ""},
        {"", true, npos, "", ""},
        {" \t\n", true, npos, "", ""},
        {"(a)", false, 0, "", "Expected to find name : (a)\n                        ^--- HERE\n"},
        {"d1 a, b", false, npos, "",
         "Expected to find '(' : d1 a, b\n                              ^--- HERE\n"},
        {"d1(a, b", false, npos, "", "Expected ')': d1(a, b\n                     ^--- HERE\n"},
        {"d1(a(b, c)", false, npos, "", "Expected ')': d1(a(b, c)\n                        ^--- HERE\n"},
        {"d1(a) d2(b)", false, 6, "d1(a)\n", "Expected ',': d1(a) d2(b)\n                    ^--- HERE\n"},
        {"d1(a),  ", false, npos, "d1(a)\n",
         "Expected more after ',': d1(a),  \n                                 ^--- HERE\n"},
        {"d1(a), (b)", false, 7, "d1(a)\n",
         "Expected to find name : d1(a), (b)\n                               ^--- HERE\n"},
    };
    for (const Case& c : cases) {
        const ParsedExpression p = parse(c.text);
        EXPECT_EQ(p.ok, c.ok) << c.text;
        EXPECT_EQ(p.position, c.position) << c.text;
        EXPECT_EQ(p.entries, c.entries) << c.text;
        EXPECT_EQ(p.errors, c.errors) << c.text;
    }
}

TEST(ParseDomainExpression, EscapesControlBytesUnderTheCaret) {
    struct Case {
        const char* text;
        const char* errors;
    };
    // In the first row d2 is at offset 7, but the escape shown before it adds three columns, so
    // the caret is at 14 + 10 = 24. In the others the escape is at or after the caret and shifts
    // nothing.
    const Case cases[] = {
        {"d1\x1b(a) d2(b)", "Expected ',': d1\\x1b(a) d2(b)\n                        ^--- HERE\n"},
        {"d1(a)\x1b", "Expected ',': d1(a)\\x1b\n                   ^--- HERE\n"},
        {"(a)\x1b", "Expected to find name : (a)\\x1b\n                        ^--- HERE\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(parse(c.text).errors, c.errors) << c.errors;
}

// Parsing starts at 10, past "mtdomains=", yet offsets count from the start of the string, and
// each end is one past the last character. Blanks around an item are outside its range, and the
// nested b(c) stays one item.
TEST(ParseDomainExpression, KeepsPositionsInTheWholeText) {
    const std::string text = "mtdomains=d1( a , b(c) )";
    std::vector<glr::DomainEntry> out;
    ASSERT_TRUE(glr::parseDomainExpression(text, out, nullptr, 10, npos).first);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].name.begin, 10u);
    EXPECT_EQ(out[0].name.end, 12u);
    ASSERT_EQ(out[0].items.size(), 2u);
    EXPECT_EQ(out[0].items[0].text, "a");
    EXPECT_EQ(out[0].items[0].begin, 14u);
    EXPECT_EQ(out[0].items[1].text, "b(c)");
    EXPECT_EQ(out[0].items[1].begin, 18u);
    EXPECT_EQ(out[0].items[1].end, 22u);
}

// The position, 9, counts in the whole text, while the echo covers offsets 3 up to 14, so the
// caret goes under column 9 - 3 = 6 of what is shown.
TEST(ParseDomainExpression, EchoesFromTheBeginArgumentAndStopsAtTheEnd) {
    const ParsedExpression p = parse("xx d1(a) d2(b) yy", 3, 14);
    EXPECT_FALSE(p.ok);
    EXPECT_EQ(p.position, 9u);
    EXPECT_EQ(p.errors, "Expected ',': d1(a) d2(b)\n                    ^--- HERE\n");
}

// A null stream silences the message and changes nothing else: verdict, position and the entry
// already read are as they are with one.
TEST(ParseDomainExpression, WritesNothingWithoutAnErrorStream) {
    std::vector<glr::DomainEntry> out;
    const auto r = glr::parseDomainExpression("d1(a) d2(b)", out, nullptr, 0, npos);
    EXPECT_FALSE(r.first);
    EXPECT_EQ(r.second, 6u);
    EXPECT_EQ(out.size(), 1u);
}

}  // namespace
