/*
 * Checks the wrapping of text into lines shorter than a given width, with options for the indent
 * of continuation lines and for when a long word is split instead of moved. One table fixes exact
 * results, and a generated text checks the width limit alone.
 */
#include "runtime/text/text_wrap.h"

#include <gtest/gtest.h>

namespace {

std::string wrap(const std::string& text, uint32_t width, uint32_t splitGap = 0, uint32_t indent = 0) {
    return glr::wrapText(text.data(), text.data() + text.size(), glr::WrapOptions{width, splitGap, indent});
}

TEST(WrapText, WrapsIndentsAndSplits) {
    struct Case {
        const char* text;
        uint32_t width, splitGap, indent;
        const char* wrapped;
    };
    // A line holds width - 1 bytes. With width 8, "aa " leaves 4 of 7: a splitGap of 5 moves the
    // next word down, one of 1 splits it after four letters. Lines that continue a bullet align
    // with its text, and width is counted in bytes, so a UTF-8 sequence can be cut.
    const Case cases[] = {
        {"abcdefghijklmnopqrst", 10, 0, 0, "abcdefghi\njklmnopqr\nst"},
        {"the quick brown fox jumps", 10, 0, 0, "the quick\nbrown fox\njumps"},
        {"aa bbbbbb", 8, 5, 0, "aa\nbbbbbb"},           // too little room: the word moves
        {"aa bbbbbbbbbb", 8, 1, 0, "aa bbbb\nbbbbbb"},  // enough room: the word is split
        {"  * item text wraps here", 12, 8, 0, "  * item\n    text\n    wraps\n    here"},
        {"** deep bullet", 10, 8, 0, "** deep\n   bullet"},
        {"*not a bullet here", 10, 8, 0, "*not a\nbullet\nhere"},
        {"   indented para\nnext para goes on", 12, 8, 0, "   indented\n   para\nnext para\ngoes on"},
        {"   indented", 10, 8, 0, "   indent\n   ed"},
        {"one two three", 8, 8, 2, "one two\n  three"},
        {"end,  words.  ", 80, 0, 0, "end,  words."},
        {"a\n\nb", 80, 0, 0, "a\n\nb"},
        {"x+y+z+w", 4, 0, 0, "x+y\n+z+\nw"},
        {"\xc3\xa9\xc3\xa9\xc3\xa9", 4, 0, 0, "\xc3\xa9\xc3\n\xa9\xc3\xa9"},
        {"", 10, 0, 0, ""},
        {"ab", 0, 0, 0, "a\nb"},  // width 0 counts as 2
    };
    for (const Case& c : cases) {
        EXPECT_EQ(wrap(c.text, c.width, c.splitGap, c.indent), c.wrapped) << c.text;
    }
}

TEST(WrapText, NoLineExceedsTheWidth) {
    std::string text;
    for (int i = 0; i < 300; ++i)
        text += std::string(static_cast<size_t>(i % 23), 'w') + (i % 7 ? " " : "\n  * ");
    // At width 2 a line holds one character, less than the four of the bullet prefix, so the limit
    // has to win over the indent.
    for (uint32_t width : {2u, 3u, 7u, 20u, 79u}) {
        const std::string out = wrap(text, width, width / 3, 1);
        size_t lineStart = 0;
        for (size_t pos = out.find('\n');; pos = out.find('\n', lineStart)) {
            const size_t end = pos == std::string::npos ? out.size() : pos;
            EXPECT_LE(end - lineStart, width - 1) << "width " << width;
            // Leaves after measuring, so that the last line, which has no newline, is checked too.
            if (pos == std::string::npos) break;
            lineStart = pos + 1;
        }
    }
}

TEST(WrapTextInto, AppendsWithoutTouchingEarlierOutput) {
    // Blanks at the end of wrapped text are dropped, but these belong to the caller and must stay.
    std::string out = "kept  ";
    const std::string text = "a b";
    glr::wrapTextInto(text.data(), text.data() + text.size(), glr::WrapOptions{80, 0, 0}, out);
    EXPECT_EQ(out, "kept  a b");
}

}  // namespace
