/*
 * The tests fill a growable list with 1, 2, 3 and so on, remove elements inside and outside a
 * walk, and compare what is left slot by slot. Outside a walk the last element fills the hole, so
 * order is not kept. Inside one the hole stays as a 0 and the elements around it keep their
 * positions until the outermost walk ends.
 */
#include "framework/connect/fixed_vector.h"

#include <gtest/gtest.h>

#include <type_traits>
#include <vector>

namespace {

// Two inline slots; 0 is the none value.
using SmallList = loom::FixedVector<int, 2>;

// The size counts none slots too, so a hole left during a walk shows up here as a 0.
std::vector<int> contentsOf(const SmallList& list) {
    std::vector<int> out;
    for (std::size_t i = 0; i < list.size(); ++i) out.push_back(list[i]);
    return out;
}

// Values start at 1, since a pushed 0 could not be told from a none slot.
void fill(SmallList& list, int count) {
    for (int v = 1; v <= count; ++v) list.push_back(v);
}

TEST(FixedVector, GrowsPastItsInlineSlotsWithoutLimit) {
    static_assert(std::is_base_of<std::runtime_error, SmallList::OutOfSpace>::value);
    SmallList list;
    EXPECT_NO_THROW(fill(list, 100));
    ASSERT_EQ(list.size(), 100u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(list[i], i + 1);
    list.clear();
    EXPECT_TRUE(list.empty());
    fill(list, 3);
    EXPECT_EQ(contentsOf(list), (std::vector<int>{1, 2, 3}));
}

TEST(FixedVector, RemovalMovesTheLastElementOrLeavesANoneSlotDuringAWalk) {
    struct Case {
        const char* what;
        int count;
        int removed;
        bool walking;
        std::vector<int> during;  // contents right after the removal
        std::vector<int> after;   // contents once the walk has ended
    };
    const Case cases[] = {
        {"inline slot takes the heap's last", 4, 1, false, {4, 2, 3}, {4, 2, 3}},
        {"last inline slot when no heap", 2, 2, false, {1}, {1}},
        {"heap element", 5, 3, false, {1, 2, 5, 4}, {1, 2, 5, 4}},
        {"walk: middle becomes none", 4, 2, true, {1, 0, 3, 4}, {1, 4, 3}},
        {"walk: last is dropped", 4, 4, true, {1, 2, 3}, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SmallList list;
        fill(list, c.count);
        // A case without a walk still begins and ends one first, so its removal also shows that an
        // ended walk has no lasting effect: {1, 2, 3, 4} minus 1 gives {4, 2, 3} at once.
        list.beginWalk();
        if (!c.walking) list.endWalk();
        EXPECT_TRUE(list.removeFirst(c.removed));
        EXPECT_EQ(contentsOf(list), c.during);
        if (c.walking) list.endWalk();
        EXPECT_EQ(contentsOf(list), c.after);
    }
}

TEST(FixedVector, RemovingTheLastDuringAWalkDropsTrailingNoneSlots) {
    SmallList list;
    fill(list, 5);
    list.beginWalk();
    list.removeFirst(3);
    list.removeFirst(4);
    EXPECT_EQ(contentsOf(list), (std::vector<int>{1, 2, 0, 0, 5}));
    // Dropping 5 leaves the two holes at the end, and they go with it, so the size falls from 5 to
    // 2.
    list.removeFirst(5);
    EXPECT_EQ(contentsOf(list), (std::vector<int>{1, 2}));
    list.endWalk();
}

TEST(FixedVector, NestedWalksCompactOnlyWhenTheOutermostEnds) {
    SmallList list;
    fill(list, 5);
    list.beginWalk();
    list.beginWalk();
    list.removeFirst(1);
    list.removeFirst(3);
    // The inner end must leave the holes alone, because the outer walk still depends on the
    // positions.
    list.endWalk();
    EXPECT_EQ(contentsOf(list), (std::vector<int>{0, 2, 0, 4, 5}));
    // Holes are filled from the back: 5 moves to slot 0, then 4 to slot 2.
    list.endWalk();
    EXPECT_EQ(contentsOf(list), (std::vector<int>{5, 2, 4}));
}

TEST(FixedVector, ForEachVisitsEachLiveElementOnceWhileCalleesChangeTheList) {
    SmallList list;
    fill(list, 4);
    std::vector<int> visited;
    // After the first call the slots are {0, 2, 0, 4, 7}, so the walk passes over both holes and
    // still reaches 7. When it ends, 7 fills slot 0 and 4 fills slot 2.
    list.forEach([&](int v) {
        visited.push_back(v);
        if (v == 1) {
            list.removeFirst(1);  // itself
            list.removeFirst(3);  // one not yet visited
            list.push_back(7);    // appended: visited in the same walk
        }
    });
    EXPECT_EQ(visited, (std::vector<int>{1, 2, 4, 7}));
    EXPECT_EQ(contentsOf(list), (std::vector<int>{7, 2, 4}));
}

TEST(FixedVector, ForEachEndsItsWalkWhenACalleeThrows) {
    SmallList list;
    fill(list, 3);
    // The first callee removes 1 and throws, so the walk has to end while the exception passes
    // through. Otherwise later removals would go on leaving holes; here 3 fills the hole at once.
    EXPECT_THROW(list.forEach([&](int v) {
        list.removeFirst(v);
        throw v;
    }),
                 int);
    EXPECT_FALSE(list.walking());
    EXPECT_EQ(contentsOf(list), (std::vector<int>{3, 2}));
}

TEST(FixedVector, TakeLastSkipsNoneSlotsAndRemoveAllTakesEveryOccurrence) {
    SmallList list;
    for (int v : {1, 2, 1, 3, 1}) list.push_back(v);
    list.removeAll(1);
    EXPECT_EQ(contentsOf(list), (std::vector<int>{3, 2}));

    list.beginWalk();
    list.push_back(4);
    list.removeAt(1);  // 2 becomes none
    EXPECT_EQ(list.takeLast(), 4);
    EXPECT_EQ(list.takeLast(), 3);  // the none slot before it went first
    // With no element left, the answer is the none value.
    EXPECT_EQ(list.takeLast(), 0);
    list.endWalk();
    EXPECT_TRUE(list.empty());
}

TEST(FixedVector, EmptyingThroughTheHeapPartAndRefillingKeepsOrder) {
    SmallList list;
    fill(list, 5);
    for (int expected = 5; expected >= 1; --expected) EXPECT_EQ(list.takeLast(), expected);
    EXPECT_TRUE(list.empty());
    fill(list, 4);
    EXPECT_EQ(contentsOf(list), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(list.find(4), 3u);
    // An absent value is answered with the size, one past the last index.
    EXPECT_EQ(list.find(9), 4u);
}

}  // namespace
