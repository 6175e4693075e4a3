#include "runtime/text/shown_text.h"

#include <gtest/gtest.h>

#include <string>

// Nothing from the input reaches the terminal as a control byte or broken UTF-8.
TEST(ShownText, QuotedValuesEscapeWhatATerminalWouldActOn) {
    struct Case {
        std::string text;
        std::string shown;
    };
    const std::string euro = "\xe2\x82\xac";
    std::string escapes;
    for (int i = 0; i < 200; ++i) escapes += "\\x1b";
    const Case cases[] = {
        {"a\tb \xc3\xa9" + euro + "\xf0\x9f\x98\x80", "'a\tb \xc3\xa9" + euro + "\xf0\x9f\x98\x80'"},
        {"\x1b[2Jx\r\n\x7f", "'\\x1b[2Jx\\x0d\\x0a\\x7f'"},
        {std::string("a\0b", 3), "'a\\x00b'"},
        {"\xff\x80\xc3", "'\\xff\\x80\\xc3'"},                    // stray bytes, a cut sequence
        {"\xc0\xaf\xed\xa0\x80", "'\\xc0\\xaf\\xed\\xa0\\x80'"},  // overlong, surrogate
        {"\xf4\x90\x80\x80", "'\\xf4\\x90\\x80\\x80'"},           // above U+10FFFF
        // C1 controls in UTF-8 (U+0080, U+0085, CSI U+009B, U+009F); U+00A0 is kept
        {"\xc2\x80z\xc2\x85\xc2\x9b[2J\xc2\x9f\xc2\xa0",
         "'\\xc2\\x80z\\xc2\\x85\\xc2\\x9b[2J\\xc2\\x9f\xc2\xa0'"},
        {std::string(199, 'x') + euro + "y", "'" + std::string(199, 'x') + euro + "'..."},
        {std::string(200, '\x1b'), "'" + escapes + "'"},
    };
    for (const Case& c : cases) EXPECT_EQ(glr::quoted(c.text), c.shown);
}

// A marker under escaped text points at the character that showed the byte.
TEST(ShownText, EscapedColumnFollowsTheEscaping) {
    struct Case {
        std::string text;
        size_t at;
        size_t column;
    };
    const std::string esc = "\x1b";
    const std::string accents = "\xc3\xa9\xe2\x82\xac!";  // two UTF-8 sequences, then '!'
    const std::string csi = "\xc2\x9b";                   // U+009B
    const Case cases[] = {
        {"abc def", 4, 4},         // plain text: the byte offset
        {"a\tb", 2, 2},            // a tab is kept and takes one column
        {"a" + esc + "bc", 2, 5},  // a control byte before the marked byte
        {"ab" + esc + "c", 2, 2},  // at it
        {"ab" + esc + "c", 3, 6},
        {"ab" + esc, 1, 1},  // after it
        {std::string("a\0\0b", 4), 3, 9},
        {"\xff\x80z", 2, 8},  // stray bytes
        {accents, 5, 2},      // a UTF-8 sequence is one character
        {accents, 3, 1},      // a byte inside one marks the whole of it
        {"a" + esc, 2, 5},    // the end of the text
        {"a" + esc, 9, 5},    // past the end
        {csi + "a", 2, 8},    // a C1 control: two escapes
        {"", 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(glr::escapedColumn(c.text, c.at), c.column) << glr::quoted(c.text) << " " << c.at;
}

// The indent of a marker keeps the text's tabs, so that it reaches the same
// tab stop wherever the line starts.
TEST(ShownText, EscapedIndentRepeatsKeptTabs) {
    struct Case {
        std::string text;
        size_t at;
        std::string indent;
    };
    const Case cases[] = {
        {"abc", 2, "  "},
        {"a\tb", 2, " \t"},  // a tab stays a tab
        {"\t\tx", 2, "\t\t"},
        {"\x1b\tx", 2, "    \t"},   // an escape is four columns
        {"\xc3\xa9\tx", 3, " \t"},  // a UTF-8 sequence one
        {"a\t", 9, " \t"},          // past the end
        {"", 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(glr::escapedIndent(c.text, c.at), c.indent) << glr::quoted(c.text) << " " << c.at;
}
