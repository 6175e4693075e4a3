/*
 * Checks that parseBool accepts a set of words and digits in several letter cases and flags other
 * text as an error, and that boolToString gives the matching words.
 */
#include "runtime/bool_text.h"

#include <gtest/gtest.h>

namespace {

struct BoolCase {
    const char* text;
    bool value;
    int error;
};

// Blanks are not trimmed and numbers are not evaluated, so " true" and "01" are errors.
const BoolCase kCases[] = {
    {"1", true, 0},  {"TRUE", true, 0},  {"true", true, 0},   {"On", true, 0},  {"Y", true, 0},
    {"t", true, 0},  {"yes", true, 0},   {"0", false, 0},     {"No", false, 0}, {"OFF", false, 0},
    {"f", false, 0}, {"n", false, 0},    {"FALSE", false, 0}, {"01", false, 1}, {"", false, 1},
    {"2", false, 1}, {"yess", false, 1}, {" true", false, 1}, {"1 ", false, 1},
};

TEST(ParseBool, ReadsExactlyTheListedTexts) {
    for (const BoolCase& c : kCases) {
        // Starts at -1 so that success must write 0 itself.
        int error = -1;
        EXPECT_EQ(parseBool(c.text, &error), c.value) << '"' << c.text << '"';
        EXPECT_EQ(error, c.error) << '"' << c.text << '"';
        // The error pointer is optional; the value must not depend on it.
        EXPECT_EQ(parseBool(c.text, nullptr), c.value) << '"' << c.text << '"';
    }
}

TEST(ParseBool, BoolToStringGivesTheWords) {
    EXPECT_STREQ(boolToString(true), "true");
    EXPECT_STREQ(boolToString(false), "false");
}

}  // namespace
