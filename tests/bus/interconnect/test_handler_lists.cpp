// Handler lists: index-stable slots, the free-list chain, resetting when
// only free slots remain, and walks that tolerate handlers leaving.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "bus/interconnect/channel_handler_base.h"

namespace qfx {
namespace {

// A handler that is in one or two lists for as long as it lives.
class ListedHandler : public ChannelHandlerBase {
public:
    // The base constructor does the joining, so a handler is in its lists from construction on and
    // no test has to join it by hand.
    ListedHandler(Observer* first, Observer* second = nullptr) : ChannelHandlerBase(first, second) {}

    // Leaves the second list before the hook runs, so a hook that destroys other handlers meets a
    // list in which this slot has already been given up.
    void observerDestroyed() override {
        ++destroyedCalls;
        leaveSecondObserver();
        if (onDestroyed) onDestroyed();
    }
    void invalidateRange(uint64_t, uint64_t) override {}
    void reset() override {}

    using ChannelHandlerBase::secondObserver;
    int destroyedCalls = 0;
    std::function<void()> onDestroyed;
};

struct ListStep {
    bool join;  // else leave
    // Index into the test's array of eight, so it must be 0 to 7. A leave step does nothing unless
    // that handler joined in an earlier step.
    int handler;
};

struct ListCase {
    const char* name;
    std::vector<ListStep> steps;
    std::vector<int> slots;  // handler per position, -1 for a free slot
    // The cases expect 2 * slot + 1 here: slot 2 at the head of the chain gives 5, slot 1 gives 3.
    // With no free slot it is kNoFree.
    uint64_t freeHead;
    uint64_t freeCount;
};

constexpr uint64_t kNoFree = ChannelHandlerBase::Observer::NO_FREE_SLOT;

// On a fresh list handler i lands in slot i, so the expected slots can be read straight from the
// handler numbers.
std::vector<ListStep> joinAll(int count) {
    std::vector<ListStep> steps;
    for (int i = 0; i < count; ++i) steps.push_back({true, i});
    return steps;
}

// Takes the left side by value and extends that copy, which lets a case append its own steps to
// joinAll(n) in one expression.
std::vector<ListStep> operator+(std::vector<ListStep> a, const std::vector<ListStep>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class HandlerListCases : public ::testing::TestWithParam<ListCase> {};

TEST_P(HandlerListCases, SlotsAndFreeChainFollowTheSteps) {
    const ListCase& c = GetParam();
    // Declared before the handlers so that it is destroyed after them; those still joined at the
    // end leave a list that is alive.
    ChannelHandlerBase::Observer list;
    std::array<std::unique_ptr<ListedHandler>, 8> handlers;
    for (const ListStep& step : c.steps) {
        if (step.join)
            handlers[step.handler] = std::make_unique<ListedHandler>(&list);
        else
            handlers[step.handler].reset();
    }
    // Stops here on a mismatch, because the loop below would otherwise ask for slots that the list
    // doesn't have.
    ASSERT_EQ(list.slotCount(), c.slots.size());
    for (std::size_t i = 0; i < c.slots.size(); ++i) {
        ChannelHandlerBase* expected = c.slots[i] < 0 ? nullptr : handlers[c.slots[i]].get();
        EXPECT_EQ(list.handlerAt(i), expected) << "slot " << i;
    }
    EXPECT_EQ(list.freeHead(), c.freeHead);
    EXPECT_EQ(list.freeCount(), c.freeCount);
}

// In FreeSlotsChainLastFreedFirst slot 3 is freed after slot 1, so handler 5 takes slot 3 and slot
// 1 becomes the head: 2 * 1 + 1 = 3. When the last slot leaves, the list shrinks instead of
// chaining it: after 2 and 4 leave, four slots remain and the head is still slot 2. Once no
// handler is left, the free slots go too and the list is back to empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, HandlerListCases,
    ::testing::Values(
        ListCase{"FiveJoinTheFifthInTheOverflow", joinAll(5), {0, 1, 2, 3, 4}, kNoFree, 0},
        ListCase{
            "LeavingFreesTheSlot", joinAll(5) + std::vector<ListStep>{{false, 2}}, {0, 1, -1, 3, 4}, 5, 1},
        ListCase{"TheNextJoinReusesTheFreedSlot",
                 joinAll(5) + std::vector<ListStep>{{false, 2}, {true, 5}},
                 {0, 1, 5, 3, 4},
                 kNoFree,
                 0},
        ListCase{"FreeSlotsChainLastFreedFirst",
                 joinAll(5) + std::vector<ListStep>{{false, 1}, {false, 3}, {true, 5}},
                 {0, -1, 2, 5, 4},
                 3,
                 1},
        ListCase{"TheLastSlotLeavesAndTheFreeSlotBelowStays",
                 joinAll(5) + std::vector<ListStep>{{false, 2}, {false, 4}},
                 {0, 1, -1, 3},
                 5,
                 1},
        ListCase{"OnlyFreeSlotsLeftAfterTheLastLeaves",
                 joinAll(3) + std::vector<ListStep>{{false, 0}, {false, 1}, {false, 2}},
                 {},
                 kNoFree,
                 0},
        ListCase{"OnlyFreeSlotsLeftAfterAMiddleLeaves",
                 joinAll(3) + std::vector<ListStep>{{false, 2}, {false, 0}, {false, 1}},
                 {},
                 kNoFree,
                 0},
        ListCase{
            "EveryOrderEmptiesTheOverflowToo",
            joinAll(6) +
                std::vector<ListStep>{{false, 4}, {false, 0}, {false, 5}, {false, 2}, {false, 1}, {false, 3}},
            {},
            kNoFree,
            0}),
    [](const ::testing::TestParamInfo<ListCase>& info) { return info.param.name; });

TEST(HandlerLists, AWalkCallingObserverDestroyedOnEveryHandlerEmptiesTheList) {
    ChannelHandlerBase::Observer mapper;
    auto intermediaryList = std::make_unique<ChannelHandlerBase::Observer>();
    std::vector<std::unique_ptr<ListedHandler>> handlers;
    for (int i = 0; i < 7; ++i)
        handlers.push_back(std::make_unique<ListedHandler>(&mapper, intermediaryList.get()));
    handlers[1].reset();  // a free slot inline
    handlers[5].reset();  // and one in the overflow
    // The handler at position 2 also drops the one at position 6 (the last
    // slot) while it is told.
    handlers[2]->onDestroyed = [&] { handlers[6].reset(); };

    std::vector<ChannelHandlerBase*> visited;
    // Each call makes the visited handler leave the list being walked, and the call for handler 2
    // also takes away the last slot, so the walk can't rely on the slot count it started with.
    intermediaryList->forEachHandler([&](ChannelHandlerBase* handler) {
        visited.push_back(handler);
        handler->observerDestroyed();
    });

    // Handlers 1 and 5 went before the walk and 6 during it, so three of the seven slots are
    // skipped.
    EXPECT_EQ(visited, (std::vector<ChannelHandlerBase*>{handlers[0].get(), handlers[2].get(),
                                                         handlers[3].get(), handlers[4].get()}));
    EXPECT_EQ(intermediaryList->slotCount(), 0u);
    EXPECT_EQ(intermediaryList->freeHead(), kNoFree);
    for (int i : {0, 2, 3, 4}) {
        EXPECT_EQ(handlers[i]->destroyedCalls, 1);
        EXPECT_EQ(handlers[i]->secondObserver(), nullptr);
    }
    intermediaryList.reset();
    handlers.clear();  // each still leaves the mapper's list
    EXPECT_EQ(mapper.slotCount(), 0u);
}

TEST(HandlerLists, AListDestroyedBeforeItsHandlersIsNeverTouchedAgain) {
    ChannelHandlerBase::Observer mapper;
    auto second = std::make_unique<ChannelHandlerBase::Observer>();
    std::vector<std::unique_ptr<ListedHandler>> handlers;
    for (int i = 0; i < 6; ++i) handlers.push_back(std::make_unique<ListedHandler>(&mapper, second.get()));
    // The list has to clear the handlers' pointers to it as it goes; otherwise clear() below would
    // make them leave a list in freed memory.
    second.reset();  // a handler whose destruction has begun is still in it
    EXPECT_EQ(handlers[0]->secondObserver(), nullptr);
    handlers.clear();  // leave only the mapper's list (AddressSanitizer watches)
    EXPECT_EQ(mapper.slotCount(), 0u);
}

}  // namespace
}  // namespace qfx
