// The router's queue of turns on its own: connections take turns, each
// keeps its items' order, an item that may not be taken yet waits without
// holding back the others, and items set aside go back in their order.

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "rvx/opal/rvx_opal_turns.h"

namespace {

using rvx::TurnQueue;

// Items are texts: the first character names the connection.
struct Queue {
    TurnQueue<std::string> turns;

    void push(const std::vector<std::string>& items) {
        for (std::string item : items) turns.push(static_cast<uint64_t>(item[0]), std::move(item));
    }
    // Takes items while one takes; the texts in the order taken.
    template <typename Takes>
    std::vector<std::string> drain(Takes takes) {
        std::vector<std::string> taken;
        for (auto next = turns.next(takes); turns.holds(next); next = turns.next(takes))
            taken.push_back(turns.take(next));
        return taken;
    }
    std::vector<std::string> drain() {
        return drain([](const std::string&) { return true; });
    }
};

TEST(TurnQueue, ConnectionsTakeTurnsEachInItsOwnOrder) {
    Queue queue;
    queue.push({"a1", "a2", "a3", "b1", "b2", "c1"});
    EXPECT_EQ(queue.drain(), (std::vector<std::string>{"a1", "b1", "c1", "a2", "b2", "a3"}));
    EXPECT_TRUE(queue.turns.empty());
    // A lane that emptied joins behind the lanes that still wait.
    queue.push({"a1", "a2", "b1"});
    const auto first = queue.turns.next([](const std::string&) { return true; });
    EXPECT_EQ(queue.turns.take(first), "a1");
    queue.push({"c1", "a3"});
    EXPECT_EQ(queue.drain(), (std::vector<std::string>{"b1", "a2", "c1", "a3"}));
}

TEST(TurnQueue, AnItemThatMayNotBeTakenWaitsWithoutHoldingBackTheOthers) {
    Queue queue;
    // "x" items may not be taken: a lane's first, a later one, a whole lane.
    queue.push({"ax1", "a2", "bx1", "bx2", "c1", "cx2", "c3"});
    const auto takes = [](const std::string& item) { return item[1] != 'x'; };
    EXPECT_TRUE(queue.turns.has(takes));
    EXPECT_EQ(queue.drain(takes), (std::vector<std::string>{"a2", "c1", "c3"}));
    EXPECT_FALSE(queue.turns.has(takes));
    EXPECT_FALSE(queue.turns.empty());
    EXPECT_EQ(queue.drain(), (std::vector<std::string>{"bx1", "ax1", "cx2", "bx2"}));
}

// Items set aside from a lane and put back later keep their order before
// what came to it meanwhile; the lane's others keep their place; put back
// with nothing there, they join behind the lanes that wait.
TEST(TurnQueue, ItemsSetAsideAndPutBackKeepTheirOrderBeforeWhatCameMeanwhile) {
    Queue queue;
    const auto setAside = [&queue](char lane, char kind) {
        return queue.turns.takeFrom(static_cast<uint64_t>(lane),
                                    [kind](const std::string& item) { return item[1] == kind; });
    };
    queue.push({"ax1", "ay2", "ax3", "b1"});
    std::deque<std::string> aside = setAside('a', 'x');
    EXPECT_EQ(aside, (std::deque<std::string>{"ax1", "ax3"}));
    EXPECT_TRUE(setAside('c', 'x').empty());
    queue.push({"ax4", "c1"});
    queue.turns.putBack('a', std::move(aside));
    EXPECT_EQ(queue.drain(), (std::vector<std::string>{"ax1", "b1", "c1", "ax3", "ay2", "ax4"}));
    queue.push({"ax1", "b1", "ax2", "b2"});
    aside = setAside('a', 'x');
    queue.push({"c1"});
    queue.turns.putBack('a', std::move(aside));
    EXPECT_EQ(queue.drain(), (std::vector<std::string>{"b1", "c1", "ax1", "b2", "ax2"}));
}

}  // namespace
