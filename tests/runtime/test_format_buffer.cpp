/*
 * Formats printf-style text into a growing GlrPrintfHelper buffer, into a new string, and into a
 * FormattedText that keeps short results inline. The helper appends on each call and returns the
 * whole text so far, while FormattedText replaces its text. The expected capacities fix the growth
 * rule, so a change to that rule has to change them too.
 */
#include "runtime/format_buffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using glr::GlrPrintfHelper;

TEST(FormatBuffer, GrowsOnceForALongText) {
    GlrPrintfHelper helper;
    const std::string text(300, 'x');
    EXPECT_EQ(std::string(glrPrintf(helper, "%s", text.c_str())), text);
    // A fresh buffer has 256 bytes; 300 characters do not fit, so it grows by 4 * 300.
    EXPECT_EQ(helper.capacity(), 256u + 1200u);
}

TEST(FormatBuffer, AppendsUntilClearedAndKeepsTheCapacity) {
    GlrPrintfHelper helper;
    glrPrintf(helper, "%d-", 12);
    EXPECT_STREQ(glrPrintf(helper, "%s", "ab"), "12-ab");
    glrPrintf(helper, "%s", std::string(400, 'y').c_str());
    const size_t grown = helper.capacity();
    helper.clear();
    EXPECT_STREQ(helper.text(), "");
    EXPECT_EQ(helper.capacity(), grown);
    EXPECT_STREQ(glrPrintf(helper, "%s", "new"), "new");
}

TEST(FormatBuffer, ATextThatFillsTheFreeSpaceExactlyGrows) {
    // With its terminator, a text of 254 takes 255 bytes and stays; one of 255 takes all 256 and
    // still grows, to 256 + 1020 = 1276.
    const struct {
        size_t length;
        size_t capacity;
    } cases[] = {{254, 256}, {255, 256 + 4 * 255}};
    for (const auto& c : cases) {
        GlrPrintfHelper helper;
        const std::string text(c.length, 'z');
        EXPECT_EQ(std::string(glrPrintf(helper, "%s", text.c_str())), text);
        EXPECT_EQ(helper.capacity(), c.capacity) << c.length;
    }
}

TEST(FormatBuffer, ATextBeyondTheCapIsDroppedAndTheEarlierTextRemains) {
    GlrPrintfHelper helper;
    glrPrintf(helper, "%s", "kept");
    // Together with its terminator this text is one byte over kMaxFree.
    const std::string huge(GlrPrintfHelper::kMaxFree, 'h');
    EXPECT_STREQ(glrPrintf(helper, "%s", huge.c_str()), "kept");
    EXPECT_LE(helper.freeSpace(), GlrPrintfHelper::kMaxFree);
    EXPECT_STREQ(glrPrintf(helper, "%s", "+more"), "kept+more");
}

TEST(FormatBuffer, ReserveGrowsByTwiceTheCount) {
    GlrPrintfHelper helper;
    EXPECT_EQ(helper.reserve(100), 256u);
    // Asking for exactly the 256 bytes of the empty buffer already grows it, by 2 * 256 to 768.
    EXPECT_EQ(helper.reserve(256), 256u + 512u);
}

TEST(FormatBuffer, ResetLeavesATinyBufferThatStillGrows) {
    GlrPrintfHelper helper;
    glrPrintf(helper, "%s", "old");
    helper.reset();
    EXPECT_EQ(helper.capacity(), 2u);
    EXPECT_STREQ(helper.text(), "");
    // Seven characters and a terminator cannot fit in 2 bytes, so this call has to grow the
    // buffer.
    EXPECT_STREQ(glrPrintf(helper, "%s-%d", "again", 5), "again-5");
}

TEST(FormatBuffer, FormatStringGivesANewString) {
    EXPECT_EQ(formatString("%s=%04x", "reg", 0xab), "reg=00ab");
    EXPECT_EQ(formatString("%s", std::string(1000, 'q').c_str()), std::string(1000, 'q'));
}

TEST(FormattedText, StaysInlineUpTo253Characters) {
    const struct {
        size_t length;
        bool isInline;
    } cases[] = {{0, true}, {253, true}, {254, false}, {2000, false}};
    for (const auto& c : cases) {
        FormattedText text;
        const std::string expected(c.length, 'w');
        text.format("%s", expected.c_str());
        EXPECT_EQ(text.text(), expected);
        EXPECT_EQ(text.isInline(), c.isInline) << c.length;
    }
}

TEST(FormattedText, FormattingAgainReplacesTheText) {
    FormattedText text;
    text.format("%s", std::string(300, 'a').c_str());
    // The first text is too long to be inline; the short one must bring the object back to inline
    // storage.
    text.format("%d", 7);
    EXPECT_STREQ(text.text(), "7");
    EXPECT_TRUE(text.isInline());
}

}  // namespace
