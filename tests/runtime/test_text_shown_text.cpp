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
        {std::string(199, 'x') + euro + "y", "'" + std::string(199, 'x') + euro + "'..."},
        {std::string(200, '\x1b'), "'" + escapes + "'"},
    };
    for (const Case& c : cases) EXPECT_EQ(glr::quoted(c.text), c.shown);
}
