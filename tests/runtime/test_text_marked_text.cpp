/*
 * Checks the two writers that show text to a reader: one prints a line with a caret marker under a
 * byte range, the other puts a prefix before each line of a text. Both write to a string stream
 * whose full content is compared, so spaces, tabs and final newlines count. The marker must line
 * up with the line as printed, after escaping, and not with the original bytes.
 */
#include "runtime/text/marked_text.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

TEST(WriteMarkedRange, MarksTheRangeUnderTheLine) {
    struct Case {
        const char* line;
        size_t begin, end;
        bool trim;
        const char* prefix;
        const char* written;
    };
    // The range is half open: 4 to 7 gives four spaces and three carets, and an empty range still
    // gets one caret. An end of 99 is cut to the line length. Trimming moves 1 to 6 in "x  y  z"
    // inwards to the "y" at 3. An escape byte prints as four characters, so marking it takes four
    // carets.
    const Case cases[] = {
        {"abc def", 4, 7, false, "", "abc def\n    ^^^--- HERE\n"},
        {"abc def", 2, 2, false, "> ", "> abc def\n>   ^--- HERE\n"},
        {"abc def", 3, 99, false, "", "abc def\n   ^^^^--- HERE\n"},
        {"abc def", 3, 99, true, "", "abc def\n    ^^^--- HERE\n"},
        {"a    b", 1, 5, true, "", "a    b\n ^^^^--- HERE\n"},  // only spaces: kept as given
        {"x  y  z", 1, 6, true, "", "x  y  z\n   ^--- HERE\n"},
        {"abc", 9, 12, false, "", "abc\n   ^--- HERE\n"},  // a begin beyond the line is clamped
        {"", 0, 0, false, "", "\n^--- HERE\n"},
        // control bytes are escaped and the marker follows the escaping
        {"a\x1b|bc def", 3, 5, false, "", "a\\x1b|bc def\n      ^^--- HERE\n"},
        {"ab\x1b|", 2, 3, false, "", "ab\\x1b|\n  ^^^^--- HERE\n"},
        {"ab\x1b", 0, 1, false, "", "ab\\x1b\n^--- HERE\n"},
        // a kept tab is repeated in the marker line, which reaches the same tab stop
        {"a\tbc", 3, 4, false, "> ", "> a\tbc\n>  \t ^--- HERE\n"},
        {"\x1b\tb", 2, 3, false, "", "\\x1b\tb\n    \t^--- HERE\n"},
    };
    for (const Case& c : cases) {
        std::ostringstream os;
        glr::writeMarkedRange(os, c.line, c.begin, c.end, c.trim, c.prefix);
        EXPECT_EQ(os.str(), c.written) << c.line << " " << c.begin;
    }
}

TEST(WritePrefixedLines, PrefixesEveryLine) {
    struct Case {
        const char* text;
        const char* prefix;
        bool trimEnd;
        const char* written;
    };
    // Without trimming, the newline at the end of "a\n" opens a second, empty line that gets its
    // own prefix. With trimming, trailing blanks and newlines go first, but one line is still
    // written even if nothing remains.
    const Case cases[] = {
        {"a\nb", "| ", false, "| a\n| b\n"},
        {"a\nb\n \n", "| ", true, "| a\n| b\n"},
        {"a\n", "| ", false, "| a\n| \n"},
        {" \n\n", "> ", true, "> \n"},
        {"", "", false, "\n"},
    };
    for (const Case& c : cases) {
        std::ostringstream os;
        glr::writePrefixedLines(os, c.text, c.prefix, c.trimEnd);
        EXPECT_EQ(os.str(), c.written) << c.text;
    }
}

}  // namespace
