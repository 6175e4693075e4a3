// The process's shared element names: the same text as elementName for any
// array name and index, whichever order and thread asks first.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "framework/component/published_ports.h"

namespace {

struct Case {
    std::string array;
    uint32_t index;
    std::string expected;
};

TEST(SharedElementNames, SpellTheElementNameOfEveryArray) {
    const std::vector<Case> cases = {
        {"IRQ", 0, "IRQ[0]"},
        {"irq", 0, "irq[0]"},
        {"IRQ", 7, "IRQ[7]"},
        {"", 3, "[3]"},
        {"a[1]", 2, "a[1][2]"},
        {std::string("nul\0x", 5), 1, std::string("nul\0x[1]", 8)},
        {"wide", 4095, "wide[4095]"},
        {"wide", 4096, "wide[4096]"},
        {"wide", 4294967295u, "wide[4294967295]"},
        {"IRQ", 1, "IRQ[1]"},
    };
    // Twice over, so that the second round reads what the first one kept,
    // with the arrays interleaved.
    for (int round = 0; round < 2; ++round)
        for (const Case& c : cases) {
            SCOPED_TRACE(c.expected);
            EXPECT_EQ(loom::sharedElementName(c.array, c.index).str(), c.expected);
        }
}

// Threads that start together and ask for new arrays and new indices at once
// (the table grows under each of them) all get the one copy of each name.
TEST(SharedElementNames, ThreadsAskingTogetherGetOneCopy) {
    constexpr int kThreads = 4;
    constexpr uint32_t kAsks = 4000;
    const auto arrayOf = [](int thread, uint32_t ask) {
        return "grown" + std::to_string((ask + thread) % 97);
    };
    std::vector<std::vector<const std::string*>> seen(kThreads);
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            ready.fetch_add(1);
            while (ready.load() < kThreads) std::this_thread::yield();
            for (uint32_t i = 0; i < kAsks; ++i)
                seen[t].push_back(&loom::sharedElementName(arrayOf(t, i), i).str());
        });
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t)
        for (uint32_t i = 0; i < kAsks; ++i) {
            ASSERT_EQ(*seen[t][i], loom::elementName(arrayOf(t, i), i));
            ASSERT_EQ(seen[t][i], &loom::sharedElementName(arrayOf(t, i), i).str());
        }
}

}  // namespace
