/*
 * These tests cover a list that keeps one element inline and moves to a heap array from the second
 * on. They build lists by repeated push_back, so each passes through the growth steps up to its
 * size, then remove, copy, append or clear and compare the contents in order. Several cases feed
 * the list its own elements or itself, where growing could invalidate the source.
 */
#include "framework/connect/small_list.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using List = loom::SmallList<long>;
using Values = std::vector<long>;

Values contentsOf(const List& list) {
    return Values(list.begin(), list.end());
}

List listOf(const Values& values) {
    List list;
    for (long v : values) list.push_back(v);
    return list;
}

TEST(SmallList, KeepsEveryElementInOrderAcrossItsGrowth) {
    // 1 fits inline; 2 moves to the heap; 3, 5 and 9 grow the heap array.
    for (long count : {0L, 1L, 2L, 3L, 5L, 9L, 40L}) {
        SCOPED_TRACE(count);
        Values expected;
        // The element at index i is (i + 1) * 11, so a value is not mistaken for its own index.
        for (long v = 1; v <= count; ++v) expected.push_back(v * 11);
        const List list = listOf(expected);
        EXPECT_EQ(list.size(), expected.size());
        EXPECT_EQ(list.empty(), expected.empty());
        EXPECT_EQ(contentsOf(list), expected);
        // An empty list has no front element to ask for.
        if (count > 0) {
            EXPECT_EQ(list.front(), 11);
        }
    }
}

TEST(SmallList, RemovalKeepsTheOrderOfTheOthers) {
    struct Case {
        const char* what;
        Values before;
        long removed;
        bool all;
        Values after;
        std::size_t count;  // removeFirst: 1 when found
    };
    const Case cases[] = {
        {"the inline element", {7}, 7, false, {}, 1},
        {"absent", {7, 8}, 9, false, {7, 8}, 0},
        {"first of equal ones", {7, 8, 7, 9}, 7, false, {8, 7, 9}, 1},
        {"from the middle of a heap list", {1, 2, 3, 4, 5}, 3, false, {1, 2, 4, 5}, 1},
        {"the last", {1, 2, 3}, 3, false, {1, 2}, 1},
        {"every equal one", {7, 8, 7, 9, 7}, 7, true, {8, 9}, 3},
        {"every one of none", {8, 9}, 7, true, {8, 9}, 0},
        {"every element", {7, 7}, 7, true, {}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        List list = listOf(c.before);
        // removeFirst only tells whether it found something, so its answer is turned into 1 or 0
        // to compare with the count from removeAll.
        const std::size_t count = c.all ? list.removeAll(c.removed) : (list.removeFirst(c.removed) ? 1 : 0);
        EXPECT_EQ(count, c.count);
        EXPECT_EQ(contentsOf(list), c.after);
        // Pushing after the removal checks that the size and storage still agree, also for the
        // cases that emptied the list.
        list.push_back(42);  // still usable afterwards
        EXPECT_EQ(list[list.size() - 1], 42);
    }
}

TEST(SmallList, CopiesAndAppendsIncludingItself) {
    for (const Values& start : {Values{}, Values{1}, Values{1, 2, 3}}) {
        SCOPED_TRACE(start.size());
        List list = listOf(start);
        List copy = list;
        // Source and target are the same list, so the append must stop at the original size: {1,
        // 2, 3} becomes {1, 2, 3, 1, 2, 3}.
        list.append(list);
        Values twice = start;
        // The range comes from start, since a vector may not insert a range of its own elements.
        twice.insert(twice.end(), start.begin(), start.end());
        EXPECT_EQ(contentsOf(list), twice);
        EXPECT_EQ(contentsOf(copy), start) << "a copy owns its elements";
        copy = list;
        const List& same = copy;
        // This assigns the list to itself. Releasing the old elements before reading the source
        // would lose them.
        copy = same;
        EXPECT_EQ(contentsOf(copy), twice);
    }
}

TEST(SmallList, PushingItsOwnElementWhileGrowing) {
    List list = listOf({5});
    list.push_back(list[0]);  // inline to heap
    // These two pushes bring the size from 2 to 4, so that the next one, the fifth element, needs
    // a larger array while its argument comes from the old one.
    for (int i = 0; i < 2; ++i) list.push_back(list[1]);
    list.push_back(list[3]);  // heap array grows
    EXPECT_EQ(contentsOf(list), (Values{5, 5, 5, 5, 5}));
}

TEST(SmallList, ClearEmptiesAndTheListIsReused) {
    List list = listOf({1, 2, 3});
    list.clear();
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.begin(), list.end());
    list.push_back(4);
    // The second push takes the cleared list past one element again, and nothing of 1, 2, 3 may
    // reappear.
    list.push_back(5);
    EXPECT_EQ(contentsOf(list), (Values{4, 5}));
}

}  // namespace
