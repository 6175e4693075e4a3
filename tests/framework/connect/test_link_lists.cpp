/*
 * These tests drive one object that holds two ordered lists, and check that a change to one leaves
 * the other's contents and order alone. Short text steps build up and cut down both lists, after
 * which each is read back through its view. Unlike a removal that moves the last element, removal
 * here closes the gap and keeps the order of the rest.
 */
#include "framework/connect/link_lists.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Lists = loom::LinkLists<long>;
using Values = std::vector<long>;

Values contentsOf(const Lists& lists, Lists::Which which) {
    const loom::ListView<long> view = lists.list(which);
    return Values(view.begin(), view.end());
}

// Runs "+1" (append 1 to the first list), "-1" (remove the first 1), "<1"
// (remove the last 1: no place to look first), "*1" (remove every 1) and
// the same with "2:" before the value for the second list.
void apply(Lists& lists, const std::vector<std::string>& steps) {
    // A colon as third character selects the second list: "+2:10" appends 10 there, while "+2"
    // appends 2 to the first. The digit before the colon is not checked, and a first-list value
    // may have several digits, as "+10" has no colon.
    for (const std::string& step : steps) {
        const bool second = step.size() > 2 && step[2] == ':';
        const Lists::Which which = second ? Lists::kSecond : Lists::kFirst;
        const long value = std::stol(step.substr(second ? 3 : 1));
        if (step[0] == '+') lists.push_back(which, value);
        if (step[0] == '-') lists.removeFirst(which, value);
        // The size is one past the last index, so no element sits at the given place and the
        // search falls back to the last equal one.
        if (step[0] == '<') lists.removeNear(which, value, lists.list(which).size());
        if (step[0] == '*') lists.removeAll(which, value);
    }
}

TEST(LinkLists, EachListKeepsItsOrderWhateverTheOtherHolds) {
    struct Case {
        const char* what;
        std::vector<std::string> steps;
        Values first, second;
    };
    const Case cases[] = {
        {"empty", {}, {}, {}},
        {"one inline", {"+2:7"}, {}, {7}},
        {"interleaved growth",
         {"+1", "+2:10", "+2", "+2:20", "+3", "+2:30", "+4"},
         {1, 2, 3, 4},
         {10, 20, 30}},
        {"removal from the first", {"+1", "+2", "+2:10", "+3", "-2"}, {1, 3}, {10}},
        {"removal from the second", {"+2:10", "+1", "+2:20", "+2:30", "-2:20"}, {1}, {10, 30}},
        {"first equal one only", {"+2:5", "+2:6", "+2:5", "-2:5"}, {}, {6, 5}},
        {"last equal one only", {"+2:5", "+2:6", "+2:5", "+1", "+5", "<2:5"}, {1, 5}, {5, 6}},
        {"last of the first list, not of the second", {"+1", "+2:1", "+2", "<1"}, {2}, {1}},
        {"a value of the other list stays", {"+1", "+2:1", "-1", "-1"}, {}, {1}},
        {"every equal one", {"+5", "+2:5", "+5", "+6", "+5", "*5"}, {6}, {5}},
        {"back to one, inline", {"+1", "+2:10", "+2", "-1", "-2"}, {}, {10}},
        {"emptied and filled again", {"+1", "+2", "+3", "-1", "-2", "-3", "+4", "+2:40"}, {4}, {40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Lists lists;
        apply(lists, c.steps);
        // Both lists are compared in each case, so an element that strayed into the other list
        // fails the test as well.
        EXPECT_EQ(contentsOf(lists, Lists::kFirst), c.first);
        EXPECT_EQ(contentsOf(lists, Lists::kSecond), c.second);
    }
}

TEST(LinkLists, RemovalAnswersWhatItFound) {
    Lists lists;
    apply(lists, {"+1", "+1", "+2:1"});
    EXPECT_FALSE(lists.removeFirst(Lists::kSecond, 2));
    // When nothing matches, removeNear answers the list's size, which is 1 here, and not an index.
    EXPECT_EQ(lists.removeNear(Lists::kSecond, 2, 0), 1u);
    EXPECT_EQ(lists.removeAll(Lists::kFirst, 1), 2u);
    EXPECT_EQ(lists.removeAll(Lists::kFirst, 1), 0u);
    // The 1 in the second list is still there to be found, although every 1 was just removed from
    // the first.
    EXPECT_TRUE(lists.removeFirst(Lists::kSecond, 1));
    EXPECT_TRUE(lists.list(Lists::kSecond).empty());
}

TEST(LinkLists, RemovalNearAPlaceTakesTheElementThereElseTheLast) {
    Lists lists;
    apply(lists, {"+1", "+5", "+2:4", "+1", "+2:1", "+7", "+2:4", "+1"});
    // The first list is {1, 5, 1, 7, 1} and index 2 holds a 1, so that one goes and not the last.
    EXPECT_EQ(lists.removeNear(Lists::kFirst, 1, 2), 2u);
    EXPECT_EQ(contentsOf(lists, Lists::kFirst), (Values{1, 5, 7, 1}));
    // Index 1 now holds 5, so the last 1 is taken instead, at index 3 of {1, 5, 7, 1}.
    EXPECT_EQ(lists.removeNear(Lists::kFirst, 1, 1), 3u);
    EXPECT_EQ(contentsOf(lists, Lists::kFirst), (Values{1, 5, 7}));
    EXPECT_EQ(lists.removeNear(Lists::kFirst, 9, 0), 3u);
    EXPECT_EQ(lists.removeNear(Lists::kSecond, 4, 2), 2u);
    // The second list is down to {4, 1}. Index 1 does not match, and the last 4 is at index 0, so
    // 0 means removed from the front here, not a failure.
    EXPECT_EQ(lists.removeNear(Lists::kSecond, 4, 1), 0u);
    EXPECT_EQ(contentsOf(lists, Lists::kFirst), (Values{1, 5, 7}));
    EXPECT_EQ(contentsOf(lists, Lists::kSecond), (Values{1}));
}

TEST(LinkLists, ManyElementsAndAnOwnElementPushedWhileGrowing) {
    Lists lists;
    Values first, second;
    for (long v = 1; v <= 40; ++v) {
        lists.push_back(Lists::kSecond, -v);
        second.push_back(-v);
        // The second list starts with -1 in every round, so the first must end up as forty times
        // -1. The pushed value has to survive any growth that happens within the same call.
        lists.push_back(Lists::kFirst, lists.list(Lists::kSecond)[0]);  // moves as the array grows
        first.push_back(-1);
    }
    EXPECT_EQ(contentsOf(lists, Lists::kFirst), first);
    EXPECT_EQ(contentsOf(lists, Lists::kSecond), second);
    lists.clear();
    EXPECT_TRUE(lists.list(Lists::kFirst).empty());
    EXPECT_TRUE(lists.list(Lists::kSecond).empty());
}

}  // namespace
