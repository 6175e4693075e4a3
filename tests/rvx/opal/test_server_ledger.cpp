// What the debug server's connections keep: the output queue's blocks given
// back as they drain, and the ledger's choice of whom to doom past its bound.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "rvx/opal/rvx_opal_server_ledger.h"
#include "rvx/opal/rvx_opal_server_output.h"

namespace {

using rvx::OpalOutputQueue;
using rvx::OpalServerLedger;
constexpr size_t kBlock = 64 << 10;
constexpr size_t kLargest = 1 << 20;

std::vector<uint8_t> pattern(size_t size, uint8_t seed) {
    std::vector<uint8_t> bytes(size);
    for (size_t n = 0; n < size; ++n) bytes[n] = static_cast<uint8_t>(seed + n * 7);
    return bytes;
}

// Reads the queue in pieces of at most `piece` bytes, checking the memory
// it takes after each against what still waits.
std::vector<uint8_t> drain(OpalOutputQueue& queue, size_t piece) {
    std::vector<uint8_t> out;
    while (!queue.empty()) {
        const size_t taken = std::min(piece, queue.frontSize());
        out.insert(out.end(), queue.front(), queue.front() + taken);
        queue.consume(taken);
        // At most the drained part of the front block and the unfilled
        // part of the last one are more than what waits.
        EXPECT_LE(queue.allocated(), queue.size() + 2 * kLargest);
    }
    return out;
}

TEST(OpalOutputQueue, KeepsTheOrderAcrossBlocksAndGivesDrainedBlocksBack) {
    struct Case {
        std::vector<size_t> appends;
        size_t piece;
        size_t allocated;  // after the appends
    } cases[] = {
        {{1}, 1, kBlock},
        {{kBlock}, 1000, kBlock},
        {{kBlock + 1}, kBlock, 2 * kBlock},
        {{kBlock - 1, 2}, 3, 2 * kBlock},
        {{100, 3 * kBlock + 5, 7}, 10000, 4 * kBlock},
        // Blocks grow with the queue up to 1 MiB: a 16 MiB answer takes
        // 16 MiB and 1 MiB at most, in some twenty blocks.
        {{16 * kLargest + 8}, 3 * kLargest, 17 * kLargest},
        {std::vector<size_t>(300, 60000), 4096, 18 * kLargest},
    };
    for (const Case& c : cases) {
        OpalOutputQueue queue;
        std::vector<uint8_t> expected;
        uint8_t seed = 1;
        for (const size_t size : c.appends) {
            const std::vector<uint8_t> bytes = pattern(size, seed++);
            ASSERT_TRUE(queue.append(bytes.data(), bytes.size()));
            expected.insert(expected.end(), bytes.begin(), bytes.end());
        }
        EXPECT_EQ(queue.size(), expected.size());
        EXPECT_EQ(queue.allocated(), c.allocated);
        EXPECT_LE(queue.blockCount(), 5 + c.allocated / kLargest);
        EXPECT_EQ(drain(queue, c.piece), expected);
        EXPECT_EQ(queue.allocated(), 0u);
        EXPECT_EQ(queue.size(), 0u);
        // Filled again after draining.
        const std::vector<uint8_t> again = pattern(10, seed);
        ASSERT_TRUE(queue.append(again.data(), again.size()));
        EXPECT_EQ(queue.allocated(), kBlock);
    }
}

// A member with a set stall and size; doom records the order.
class FakeMember : public OpalServerLedger::Member {
public:
    FakeMember(OpalServerLedger& ledger, std::string name, int stalledSecondsAgo, size_t kept,
               std::vector<std::string>& doomed)
        : ledger_(ledger), name_(std::move(name)), kept_(kept), doomed_(doomed) {
        since_ = stalledSecondsAgo < 0
                     ? OpalServerLedger::Clock::time_point::max()
                     : OpalServerLedger::Clock::now() - std::chrono::seconds(stalledSecondsAgo);
        ledger_.enter(*this);
        ledger_.add(kept_);
    }
    ~FakeMember() override { ledger_.leave(*this); }
    OpalServerLedger::Clock::time_point stalledSince() const override { return since_; }
    size_t keptBytes() const override { return kept_; }
    void doom(const std::string& reason) override {
        doomed_.push_back(name_ + ": " + reason);
        // Its output goes at once; what it held waits for its close.
        const size_t output = since_ == OpalServerLedger::Clock::time_point::max() ? 0 : kept_;
        ledger_.remove(output);
        kept_ -= output;
    }

private:
    OpalServerLedger& ledger_;
    std::string name_;
    OpalServerLedger::Clock::time_point since_;
    size_t kept_;
    std::vector<std::string>& doomed_;
};

TEST(OpalServerLedger, DoomsThoseMakingNoProgressFirstAndTheReaderLast) {
    OpalServerLedger ledger(1000);
    std::vector<std::string> doomed;
    const std::string bound = "all connections together kept more than 1000 bytes";
    const std::string stalled = bound + ", and its peer had taken nothing for the longest";
    FakeMember reader(ledger, "reader", 0, 600, doomed);
    FakeMember old(ledger, "old", 30, 100, doomed);
    FakeMember holding(ledger, "holding", -1, 200, doomed);
    FakeMember older(ledger, "older", 60, 50, doomed);
    FakeMember idle(ledger, "idle", -1, 0, doomed);
    ledger.enforce();
    EXPECT_TRUE(doomed.empty()) << "within the bound";

    FakeMember recent(ledger, "recent", 10, 300, doomed);
    ledger.enforce();
    // 1250 kept: the oldest stalls go until the total is within the bound.
    EXPECT_EQ(doomed,
              (std::vector<std::string>{"older: " + stalled, "old: " + stalled, "recent: " + stalled}));
    EXPECT_LE(ledger.total(), 1000u);

    // Past the bound again: the reader's stall is the only one left; then,
    // with none, the one holding the most.
    doomed.clear();
    FakeMember big(ledger, "big", -1, 400, doomed);
    ledger.enforce();
    EXPECT_EQ(doomed, (std::vector<std::string>{"reader: " + stalled}));
    doomed.clear();
    FakeMember more(ledger, "more", -1, 500, doomed);
    ledger.enforce();
    EXPECT_EQ(doomed, (std::vector<std::string>{"more: " + bound + ", this one the most"}));
    // What a doomed member still holds goes at its close: no one else is
    // doomed meanwhile.
    ledger.enforce();
    EXPECT_EQ(doomed.size(), 1u);
}

}  // namespace
