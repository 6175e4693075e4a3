/*
 * Checks a comma-separated option list that is matched against groups of allowed names. Each
 * checkGroup call returns the index of the chosen name and whether the choice was free of
 * conflict, marks the matching entries as found and remembers the group. reportUnknown then
 * complains about entries that no group claimed and lists the remembered groups, so it has to come
 * after the group checks. The reports echo the list with carets under the entries concerned.
 */
#include "runtime/text/option_list.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using Choice = std::pair<size_t, bool>;

const char* const kAB[] = {"a", "b"};
const char* const kCD[] = {"c", "d"};
const char* const kXYZ[] = {"x", "y", "z"};

TEST(OptionList, SplitsAndTrimsEntries) {
    const glr::OptionList list(" a ,,\tb , ");
    const auto& items = list.items();
    ASSERT_EQ(items.size(), 4u);
    struct Expected {
        size_t position, length;
        const char* text;
    };
    // Only spaces are trimmed, so the tab stays in the third entry. The blank after the last comma
    // forms an entry with empty text but length 1.
    const Expected expected[] = {{1, 1, "a"}, {4, 0, ""}, {5, 2, "\tb"}, {9, 1, ""}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(items[i].position, expected[i].position) << i;
        EXPECT_EQ(items[i].length, expected[i].length) << i;
        EXPECT_EQ(items[i].text, expected[i].text) << i;
        EXPECT_FALSE(items[i].found);
    }
    EXPECT_TRUE(glr::OptionList("").items().empty());
}

TEST(OptionList, ReportsConflictsWithCarets) {
    glr::OptionList list("a, b,c");
    std::ostringstream os;
    // On a conflict the index is that of the first name, not the default of 1, and the flag is
    // false.
    EXPECT_EQ(list.checkGroup(os, "Pick one of a and b:", "mode", kAB, 2, 1), Choice(0, false));
    EXPECT_EQ(os.str(),
              "Pick one of a and b:\n"
              "    a, b,c\n"
              "    ^\n"
              "       ^\n");
    os.str("");
    EXPECT_EQ(list.checkGroup(os, "conflict", "other", kCD, 2, 1), Choice(0, true));
    EXPECT_EQ(os.str(), "");
    // Both conflicting entries count as found, so they are not reported again as unknown.
    EXPECT_TRUE(list.reportUnknown(os, "Unknown options:"));
    EXPECT_EQ(os.str(), "");
    EXPECT_EQ(list.errorCount(), 1u);
}

TEST(OptionList, GivesTheDefaultWhenNothingMatches) {
    glr::OptionList list("y");
    std::ostringstream os;
    // No match is no error: the default index comes back with true. In the next call the default
    // is 0, so the 1 there comes from the match.
    EXPECT_EQ(list.checkGroup(os, "c", "mode", kAB, 2, 1), Choice(1, true));
    EXPECT_EQ(list.checkGroup(os, "c", "axis", kXYZ, 3, 0), Choice(1, true));
    EXPECT_EQ(os.str(), "");
}

TEST(OptionList, ANullNameReadsAsEmpty) {
    glr::OptionList list("b");
    const char* const names[] = {nullptr, "b"};
    std::ostringstream os;
    EXPECT_EQ(list.checkGroup(os, "c", "mode", names, 2, 0), Choice(1, true));
    EXPECT_TRUE(list.reportUnknown(os, "Unknown options:"));
    os.str("");
    list.dump(os);
    // The null name leaves an empty place in the group line, hence the two spaces after "mode".
    EXPECT_EQ(os.str(),
              "b\n"
              "^FOUND:b\n"
              "Number of errors: 0\n"
              "    mode  and b.\n");
}

TEST(OptionList, EveryFurtherMatchAddsItsCaret) {
    glr::OptionList list("x,y,x");
    std::ostringstream os;
    EXPECT_FALSE(list.checkGroup(os, "Too many:", "axis", kXYZ, 3, 0).second);
    // Carets follow the order of the names, not of the text: both "x" entries at 0 and 4 come
    // before the "y" at 2. Giving the same name twice is also a conflict.
    EXPECT_EQ(os.str(),
              "Too many:\n"
              "    x,y,x\n"
              "    ^\n"
              "        ^\n"
              "      ^\n");
}

TEST(OptionList, EscapesControlBytesUnderTheCarets) {
    glr::OptionList list("a,\x1b,a");
    std::ostringstream os;
    EXPECT_FALSE(list.checkGroup(os, "Pick one:", "mode", kAB, 2, 0).second);
    EXPECT_FALSE(list.reportUnknown(os, "Unknown options:"));
    // The second "a" is byte 4 but prints at column 7, as the escape takes four characters; with
    // the indentation of four its caret follows 11 spaces. The unknown entry is underlined over
    // its full printed width.
    EXPECT_EQ(os.str(),
              "Pick one:\n"
              "    a,\\x1b,a\n"
              "    ^\n"
              "           ^\n"
              "Unknown options:\n"
              "    a,\\x1b,a\n"
              "      ^^^^\n"
              "    mode a and b.\n");
}

TEST(OptionList, ReportsUnknownEntriesAndTheGroups) {
    glr::OptionList list("a,,q");
    std::ostringstream os;
    list.checkGroup(os, "c", "mode", kAB, 2, 0);
    list.checkGroup(os, "c", "axis", kXYZ, 3, 0);
    EXPECT_FALSE(list.reportUnknown(os, "Unknown options:"));
    // An empty entry is unknown as well and gets one caret at its position. Groups are listed in
    // the order in which they were checked.
    EXPECT_EQ(os.str(),
              "Unknown options:\n"
              "    a,,q\n"
              "      ^\n"
              "       ^\n"
              "    mode a and b.\n"
              "    axis x, y and z.\n");
    // The two unknown entries count as one error, because the count rises once per report.
    EXPECT_EQ(list.errorCount(), 1u);
    os.str("");
    list.dump(os);
    EXPECT_EQ(os.str(),
              "a,,q\n"
              "^FOUND:a\n"
              "  ^\n"
              "   ^q\n"
              "Number of errors: 1\n"
              "    mode a and b.\n"
              "    axis x, y and z.\n");
}

}  // namespace
