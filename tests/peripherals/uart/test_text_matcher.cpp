// The matcher of shutdown texts and prompts: every occurrence in a stream,
// overlapping false starts included, and texts longer than 255 characters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "peripherals/uart/text_matcher.h"

namespace {

// The indices of the characters of `stream` that complete an occurrence.
std::vector<size_t> completions(const std::string& text, const std::string& stream) {
    loom::periph::TextMatcher matcher;
    matcher.setText(text);
    std::vector<size_t> found;
    for (size_t i = 0; i < stream.size(); ++i)
        if (matcher.feed(stream[i])) found.push_back(i);
    return found;
}

struct MatchCase {
    const char* text;
    const char* stream;
    std::vector<size_t> completions;
};

const MatchCase kCases[] = {
    {"END", "END", {2}},        {"END", "ENEND", {4}}, {"END", "EENDxEND", {3, 7}},
    {"ABAB", "ABABAB", {3, 5}}, {"AAB", "AAAB", {3}},  {"abcabd", "abcabcabd", {8}},
    {"END", "EN", {}},          {"", "anything", {}},
};

TEST(TextMatcher, FindsEveryOccurrenceAfterFalseStarts) {
    for (const MatchCase& c : kCases)
        EXPECT_EQ(completions(c.text, c.stream), c.completions) << c.text << " in " << c.stream;
}

TEST(TextMatcher, ALongTextIsFoundBehindAPrefixOfItself) {
    const std::string prompt = std::string(299, 'x') + "$";
    EXPECT_EQ(completions(prompt, std::string(400, 'x') + "$"), std::vector<size_t>{400});
}

TEST(TextMatcher, ANewTextOrARestartForgetsTheMatchInProgress) {
    loom::periph::TextMatcher matcher;
    matcher.setText("END");
    matcher.feed('E');
    matcher.feed('N');
    matcher.setText("NDX");
    EXPECT_EQ(matcher.position(), 0u);
    EXPECT_FALSE(matcher.feed('D'));
    matcher.feed('N');
    matcher.restart();
    EXPECT_FALSE(matcher.feed('D'));
    EXPECT_FALSE(matcher.feed('X'));
}

}  // namespace
