/*
 * Runs one parameter map through getIntParameter and checks that a present entry is converted from
 * its text while an absent one gives the default.
 */
#include <gtest/gtest.h>

#include "bus/interconnect/int_parameter.h"

namespace {

TEST(GetIntParameter, ReadsPresentEntriesAndDefaultsAbsentOnes) {
    const loom::Params params = {{"hex", "0x10"},  {"octal", "020"}, {"decimal", "16"},
                                 {"flag", "TRUE"}, {"word", "abc"},  {"zero", "0"}};
    struct Case {
        const char* name;
        uint32_t defaultValue;
        uint32_t expected;
    };
    // The default 7 differs from what the present entries expect, so a wrong fallback shows. "020"
    // is read as octal: 2 * 8 = 16.
    const Case cases[] = {
        {"hex", 7, 16},
        {"octal", 7, 16},
        {"decimal", 7, 16},
        {"flag", 7, 1},
        {"word", 7, 0},
        {"zero", 7, 0},
        {"absent", 0xFFFFFFFF, 0xFFFFFFFF},
        {"absent", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(getIntParameter(params, c.name, c.defaultValue), c.expected);
    }
}

}  // namespace
