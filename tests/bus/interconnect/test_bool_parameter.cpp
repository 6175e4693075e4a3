/*
 * Checks how getBoolParameter reads a parameter's text: "false" and "0" give false, the match is
 * case-sensitive, so "FALSE" gives true, and an absent name gives the caller's default.
 */
#include <gtest/gtest.h>

#include "bus/interconnect/bool_parameter.h"

namespace {

TEST(BoolParameter, TextsAndDefault) {
    const loom::Params params = {{"f", "false"}, {"z", "0"},     {"e", ""},  {"t", "true"},
                                 {"one", "1"},   {"F", "FALSE"}, {"x", "no"}};
    struct Case {
        const char* name;
        bool expected;
    };
    const Case cases[] = {{"f", false},  {"z", false}, {"e", false}, {"t", true},
                          {"one", true}, {"F", true},  {"x", true}};
    // Passing the opposite of the expected value as default exposes a wrong fallback.
    for (const Case& c : cases)
        EXPECT_EQ(getBoolParameter(params, c.name, !c.expected), c.expected) << c.name;
    EXPECT_TRUE(getBoolParameter(params, "absent", true));
    EXPECT_FALSE(getBoolParameter(params, "absent", false));
}

}  // namespace
