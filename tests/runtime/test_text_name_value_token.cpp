/*
 * Checks the tokenizer that takes one name, optionally with "=" and a value, from a text and
 * reports where to continue. A token holds offsets and lengths into the text, not copies, so the
 * text is needed again to print it or to extract its parts. Callers walk a list by passing each
 * token's next position as the following begin, until it is npos.
 */
#include "runtime/text/name_value_token.h"
#include "tests/runtime/text_test_support.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using runtime_text_test::npos;

// The token as its debugging form, which shows the name, value, separator
// and the rest of the text.
std::string debugForm(const std::string& text, const char* separators, size_t begin) {
    std::ostringstream os;
    glr::writeTokenDebug(glr::nextToken(text, separators, begin, npos), os, text);
    return os.str();
}

TEST(NextToken, ReadsNamesValuesAndSeparators) {
    struct Case {
        const char* text;
        const char* separators;
        size_t begin;
        bool hasName, hasValue;
        size_t nameBegin, nameLength, valueBegin, valueLength;
        char separator;
        size_t next;
    };
    // A blank after the value ends the token even without a separator: "a=1 junk,b=2" first gives
    // a=1 with next 4, and the call from 4 reads "junk" as a name without a value. A separator of
    // 0 means that none was met. In "a=1," the comma is reported, yet next is npos because nothing
    // follows. "=5" counts as having a name, of length 0, and "a =" as having a value, whose begin
    // is npos.
    const Case cases[] = {
        {"a=1,b=2", ",", 0, true, true, 0, 1, 2, 1, ',', 4},
        {"a=1,b=2", ",", 4, true, true, 4, 1, 6, 1, 0, npos},
        {"a=1 junk,b=2", ",", 0, true, true, 0, 1, 2, 1, 0, 4},
        {"a=1 junk,b=2", ",", 4, true, false, 4, 4, 8, 0, ',', 9},
        {"=5", nullptr, 0, true, true, 0, 0, 1, 1, 0, npos},
        {"a=1,", ",", 0, true, true, 0, 1, 2, 1, ',', npos},
        {" name = value ", "", 0, true, true, 1, 4, 8, 5, 0, npos},
        {"a =", nullptr, 0, true, true, 0, 1, npos, 0, 0, npos},
        {"a= ", nullptr, 0, true, true, 0, 1, 2, 0, 0, npos},
        {"a", nullptr, 0, true, false, 0, 1, npos, 0, 0, npos},
        {"a b", nullptr, 0, true, false, 0, 1, 2, 0, 0, 2},
        {"   ", nullptr, 0, false, false, 0, 0, 0, 0, 0, npos},
        {"", ",", 0, false, false, npos, 0, npos, 0, 0, npos},
        {",x", ",", 0, false, false, 0, 0, 0, 0, ',', 1},
        {"a;b=2", ",;", 0, true, false, 0, 1, 1, 0, ';', 2},
    };
    for (const Case& c : cases) {
        const glr::NameValueToken t = glr::nextToken(c.text, c.separators, c.begin, npos);
        const std::string where = std::string(c.text) + " from " + std::to_string(c.begin);
        EXPECT_EQ(t.hasName, c.hasName) << where;
        EXPECT_EQ(t.hasValue, c.hasValue) << where;
        EXPECT_EQ(t.nameBegin, c.nameBegin) << where;
        EXPECT_EQ(t.nameLength, c.nameLength) << where;
        EXPECT_EQ(t.valueBegin, c.valueBegin) << where;
        EXPECT_EQ(t.valueLength, c.valueLength) << where;
        EXPECT_EQ(t.separator, c.separator) << where;
        EXPECT_EQ(t.next, c.next) << where;
    }
}

TEST(NextToken, ANulByteIsPartOfTheTokenNotASeparator) {
    // The length is passed because construction from a plain literal would stop at the NUL and
    // leave just "a".
    const std::string text("a\0b,c", 5);
    const glr::NameValueToken t = glr::nextToken(text, ",", 0, npos);
    EXPECT_TRUE(t.hasName);
    // The name covers all three bytes before the comma. Looking up the separator with strchr would
    // go wrong here, since it also finds the NUL that ends the separator list.
    EXPECT_EQ(t.nameLength, 3u);
    EXPECT_EQ(t.separator, ',');
    EXPECT_EQ(t.next, 4u);
}

TEST(NextToken, WalksAList) {
    const std::string text = "percent_aligned_host_page=60, percent_aligned_1KiB=20";
    std::vector<std::string> pairs;
    // The second token starts on the blank after the comma, which is skipped, so the name comes
    // out without it.
    for (size_t pos = 0; pos != npos && pos < text.size();) {
        const glr::NameValueToken t = glr::nextToken(text, ",", pos, npos);
        ASSERT_TRUE(t.hasName && t.hasValue);
        pairs.push_back(text.substr(t.nameBegin, t.nameLength) + ":" +
                        text.substr(t.valueBegin, t.valueLength));
        pos = t.next;
    }
    EXPECT_EQ(pairs, (std::vector<std::string>{"percent_aligned_host_page:60", "percent_aligned_1KiB:20"}));
}

TEST(WriteTokenDebug, ShowsEveryPart) {
    // The form is name, value, the separator in brackets if there was one, then the unread rest in
    // quotes. An empty name or value shows as <null>, and a part the token does not have is left
    // out.
    EXPECT_EQ(debugForm("a=1,b=2", ",", 0), "(a)=(1)+[,]+'b=2'");
    EXPECT_EQ(debugForm("a=1,b=2", ",", 4), "(b)=(2)+end-of-string");
    EXPECT_EQ(debugForm("=", nullptr, 0), "(<null>)=(<null>)+end-of-string");
    EXPECT_EQ(debugForm("a b", nullptr, 0), "(a)+'b'");
    EXPECT_EQ(debugForm("", ",", 0), "+end-of-string");
}

}  // namespace
