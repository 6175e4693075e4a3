// Whole-map operations and parameter substitution.
#include <gtest/gtest.h>

#include "framework/property/parameter_substitution.h"
#include "framework/property/property_map.h"

namespace {

// A key belongs to the child only if the name is followed directly by a dot. Just that first part
// is removed, so "cpu.b.c" becomes "b.c" and "cpu." becomes an empty key.
TEST(PropertyMap, ChildShareTakesExactNamesOnly) {
    const loom::Params map{{"cpu.a", "1"}, {"cpu.b.c", "2"}, {"cpu0.d", "3"}, {"e", "4"},
                           {".cpu", "5"},  {"cpu.", "6"},    {"cp.x", "7"}};
    const loom::Params expected{{"a", "1"}, {"b.c", "2"}, {"", "6"}};
    EXPECT_EQ(loom::extractChildProperties(map, "cpu"), expected);
    EXPECT_EQ(loom::extractChildProperties(map, "cpu0"), (loom::Params{{"d", "3"}}));
    // An empty name selects nothing, not even ".cpu".
    EXPECT_TRUE(loom::extractChildProperties(map, "").empty());
}

// Unlike a plain text prefix, "board" does not match "boardx.y". The prefix may itself contain
// dots.
TEST(PropertyMap, PrefixShareSkipsThePrefixItself) {
    const loom::Params map{{"board", "0"}, {"board.uart0.baud", "9600"}, {"boardx.y", "1"}};
    EXPECT_EQ(loom::extractPropertiesByPrefix(map, "board"), (loom::Params{{"uart0.baud", "9600"}}));
    EXPECT_EQ(loom::extractPropertiesByPrefix(map, "board.uart0"), (loom::Params{{"baud", "9600"}}));
}

// The text is split at the first equals sign and both sides are trimmed, newlines included. An
// empty key or value is refused and leaves the map unchanged, hence the final size of 2.
TEST(PropertyMap, Assignments) {
    loom::Params map;
    EXPECT_TRUE(loom::parseAssignment(map, " \tkey \n= value with blanks \t"));
    EXPECT_EQ(map.at("key"), "value with blanks");
    EXPECT_TRUE(loom::parseAssignment(map, "a=b=c"));
    EXPECT_EQ(map.at("a"), "b=c");
    EXPECT_FALSE(loom::parseAssignment(map, "novalue=  "));
    EXPECT_FALSE(loom::parseAssignment(map, " = value"));
    EXPECT_FALSE(loom::parseAssignment(map, "no equals sign"));
    EXPECT_EQ(map.size(), 2u);
}

TEST(PropertyMap, MergingOverwrites) {
    loom::Params target{{"a", "old"}, {"b", "kept"}};
    loom::mergeProperties(target, {{"a", "new"}, {"c", "added"}});
    EXPECT_EQ(target, (loom::Params{{"a", "new"}, {"b", "kept"}, {"c", "added"}}));
    loom::mergePropertiesWithPrefix(target, "cpu", {{"a", "x"}});
    EXPECT_EQ(target.at("cpu.a"), "x");
}

// Each error pairs a name with the index in the original text where that name starts or should
// start: in "$LONG-$Q" the Q is at 7, however long the replacement is.
struct SubstitutionCase {
    const char* text;
    const char* expected;
    std::vector<std::pair<std::string, uint64_t>> errors;
    size_t start = 0;
    size_t end = std::string::npos;
};

TEST(ParameterSubstitution, Table) {
    // `D` holds "$W" to show that inserted values are not scanned again: "$D$W" gives "$W4".
    const loom::Params params{{"W", "4"}, {"LONG", "abcdefgh"}, {"x1", "y"}, {"D", "$W"}};
    const SubstitutionCase cases[] = {
        {"width=$W, ${H}$$", "width=4, ${H}$", {{"H", 12}}},
        {"abc$", "abc$", {{"", 4}}},
        {"${", "${", {{"", 2}}},
        {"a${W", "a${W", {{"W", 3}}},
        {"${}$W", "${}4", {{"", 2}}},
        {"$1$W", "$14", {{"", 1}}},
        {"$x1.$x1x", "y.$x1x", {{"x1x", 5}}},
        {"$LONG-$Q", "abcdefgh-$Q", {{"Q", 7}}},
        {"$D$W", "$W4", {}},
        {"$$W", "$W", {}},
        {"${W}${W}", "44", {}},
        {"$W$W", "$W4", {}, 2},
        {"$LONG-$W", "abcdefgh-$W", {}, 0, 5},
        {"$W", "$W", {}, 5},
        {"$W", "$W", {}, std::string::npos},
        {"", "", {}},
    };
    for (const SubstitutionCase& c : cases) {
        // Fresh for each case, so errors cannot carry over.
        std::vector<loom::SubstitutionError> errors;
        EXPECT_EQ(loom::substituteParameters(params, c.text, errors, c.start, c.end), c.expected) << c.text;
        std::vector<std::pair<std::string, uint64_t>> found;
        for (const auto& error : errors) found.emplace_back(error.name, error.position);
        EXPECT_EQ(found, c.errors) << c.text;
    }
}

}  // namespace
