// What the debug server's connections keep: the output queue's blocks given
// back as they drain, and the ledger's choice of whom to doom past its bound.
#include <gtest/gtest.h>

#include <cstdint>
#include <list>
#include <regex>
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

// A member whose output has waited, and whose input has been held, for set
// seconds (negative: nothing waits); doom records the order.
class FakeMember : public OpalServerLedger::Member {
public:
    struct Row {
        std::string name;
        int outputSecondsAgo;
        size_t output;
        int inputSecondsAgo;
        size_t input;
        // Kept without waiting: a message being received.
        size_t receiving = 0;
    };

    FakeMember(OpalServerLedger& ledger, Row row, std::vector<std::string>& doomed)
        : ledger_(ledger), row_(std::move(row)), doomed_(doomed) {
        ledger_.enter(*this);
        ledger_.add(keptBytes());
    }
    ~FakeMember() override { ledger_.leave(*this); }
    Waiting outputWaiting() const override { return {row_.output, since(row_.outputSecondsAgo)}; }
    Waiting inputHeld() const override { return {row_.input, since(row_.inputSecondsAgo)}; }
    size_t keptBytes() const override { return row_.output + row_.input + row_.receiving; }
    void doom(const std::string& reason) override {
        // The name and the reason, the time in it left out.
        doomed_.push_back(row_.name + ": " + std::regex_replace(reason, std::regex(" for [0-9.]+ m?s$"), ""));
        // Its output goes at once; what it holds waits for its close.
        ledger_.remove(row_.output);
        row_.output = 0;
    }

private:
    static OpalServerLedger::Clock::time_point since(int secondsAgo) {
        return secondsAgo < 0 ? OpalServerLedger::Clock::time_point::max()
                              : OpalServerLedger::Clock::now() - std::chrono::seconds(secondsAgo);
    }

    OpalServerLedger& ledger_;
    Row row_;
    std::vector<std::string>& doomed_;
};

const std::string kBound = "all connections together kept more than 1000 bytes";
const std::string kMost = kBound + ", this one the most";
const std::string kDeaf = kMost + " for the longest: its peer had taken none of its output";
const std::string kUnread = kMost + " for the longest: the program had taken none of its input";

struct LedgerRound {
    std::vector<FakeMember::Row> added;
    std::vector<std::string> doomed;
};

// Adds each round's members, enforces, and expects whom it dooms; a last
// enforce dooms no one more (what a doomed member holds goes at its close).
void expectRounds(const std::vector<LedgerRound>& rounds) {
    OpalServerLedger ledger(1000);
    std::vector<std::string> doomed;
    std::list<FakeMember> members;
    for (const LedgerRound& round : rounds) {
        for (const FakeMember::Row& row : round.added) members.emplace_back(ledger, row, doomed);
        doomed.clear();
        ledger.enforce();
        EXPECT_EQ(doomed, round.doomed);
    }
    doomed.clear();
    ledger.enforce();
    EXPECT_TRUE(doomed.empty());
}

TEST(OpalServerLedger, DoomsThoseKeepingMostForLongestFirstAndTheMovingReaderLast) {
    // Peers deaf for long go before a reader whose answer moves, the one
    // keeping most for longest first, until the total is within the bound.
    expectRounds({
        {{{"reader", 0, 600, -1, 0},
          {"deaf", 30, 100, -1, 0},
          {"older", 60, 60, -1, 0},
          {"idle", -1, 0, -1, 0}},
         {}},
        {{{"recent", 10, 250, -1, 0}}, {"older: " + kDeaf}},
        {{{"holder", -1, 0, 5, 400}}, {"deaf: " + kDeaf, "recent: " + kDeaf}},
    });
    // Input the program has not taken counts as kept: connections holding
    // it go before a reader whose answer was just queued, and whose next
    // request of a few bytes has long waited for the program.
    expectRounds({
        {{{"holder1", -1, 0, 3, 300}, {"holder2", -1, 0, 2, 300}, {"holder3", -1, 0, 1, 290}}, {}},
        {{{"reader", 0, 400, 10, 8}}, {"holder1: " + kUnread}},
    });
    // With nothing waiting anywhere, the one keeping the most.
    expectRounds({
        {{{"small", -1, 0, -1, 0, 400}, {"large", -1, 0, -1, 0, 700}}, {"large: " + kMost}},
    });
}

TEST(OpalServerLedger, DropsTheDepartedShareBeforeDoomingAnOpenConnection) {
    // What closed connections left waiting for delivery counts in the total;
    // past the bound it is dropped first, before open members are doomed for
    // it, and open members past the bound on their own are doomed as ever.
    struct Case {
        std::vector<FakeMember::Row> open;
        size_t departed;
        std::vector<std::string> doomed;
        size_t departedPastLimit;
    } cases[] = {
        {{}, 900, {}, 0},
        {{}, 1300, {}, 300},
        // A reader whose answer waits, and a connection whose input waits.
        {{{"reader", 0, 400, -1, 0}}, 700, {}, 100},
        {{{"reader", 0, 400, -1, 0}, {"holder", -1, 0, 5, 500}}, 300, {}, 200},
        {{{"reader", 0, 400, -1, 0}, {"deaf", 30, 700, -1, 0}}, 200, {"deaf: " + kDeaf}, 0},
        {{{"reader", 0, 400, -1, 0}, {"deaf", 30, 700, -1, 0}}, 800, {"deaf: " + kDeaf}, 200},
    };
    for (const Case& c : cases) {
        OpalServerLedger ledger(1000);
        std::vector<std::string> doomed;
        std::list<FakeMember> members;
        for (const FakeMember::Row& row : c.open) members.emplace_back(ledger, row, doomed);
        ledger.add(c.departed);
        ledger.depart(c.departed);
        ledger.enforce();
        EXPECT_EQ(doomed, c.doomed) << c.departed;
        EXPECT_EQ(ledger.departedPastLimit(), c.departedPastLimit) << c.departed;
        // Given back as it is delivered or dropped: the total with it.
        const size_t total = ledger.total();
        ledger.removeDeparted(c.departed);
        EXPECT_EQ(ledger.departed(), 0u);
        EXPECT_EQ(ledger.total(), total - c.departed);
        EXPECT_EQ(ledger.departedPastLimit(), 0u);
    }
}

}  // namespace
