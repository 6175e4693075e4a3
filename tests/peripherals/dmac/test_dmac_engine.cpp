// The channel engine's steps against fake generators: a table of channel
// set-ups, request words and steps, each step's budget, what is left of it,
// the state and the responses it prepares, and the accesses of both masters;
// then the cases that look inside the channel (planned counts, linked-list
// fetches, the largest FIFO).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/peripherals/dmac/engine_bench.h"

namespace dmac_test {
namespace {

using loom::periph::ChannelState;

// What one step_channel call must return and leave behind. The tabled figures fit one unit for
// each access and each burst decision: 16 byte reads, 4 word writes, 4 source decisions and 1
// destination decision make 25, so 5 of 30 are left.
struct StepExpectation {
    uint32_t budget;
    uint32_t left;
    ChannelState state;
    // In these cases a response of 1 marks the last burst, 2 a burst cleared because
    // generate_clear is set, and 3 both together. 0 means that none was prepared.
    uint32_t srcResp = 0;
    uint32_t dstResp = 0;
};

// One channel set-up and the steps it goes through. The steps run on the same channel in turn, so
// each expectation builds on the state the step before it left.
struct EngineCase {
    // Doubles as the test's name, so it must be unique in the table and hold only letters, digits
    // and underscores.
    const char* name;
    ControlWord control;
    uint32_t config;
    bool generateClear;
    // Applies to master 0 alone. Narrow accesses there move within their word, a byte for 0x800
    // going to 0x803 and a halfword for 0x100 to 0x102, and the bytes of wider items are reversed,
    // so 0x03020100 is written as 0x00010203.
    bool master0BigEndian;
    // A request word of 0 means that no request is sent at all.
    uint32_t srcRequest;  // on kSrcLine
    uint32_t dstRequest;  // on kDstLine
    std::vector<StepExpectation> steps;
    // The accesses expected over all steps together. Leaving both lists empty skips the
    // comparison; it does not assert that nothing was accessed. If one list is filled, an empty
    // one does mean that the other master stayed idle.
    std::vector<GeneratorAccess> master0;
    std::vector<GeneratorAccess> master1;
};

// The size is in bytes, as FakeGenerator logs it.
GeneratorAccess R(uint32_t address, uint32_t size, uint32_t value) {
    return {false, address, size, value};
}
GeneratorAccess W(uint32_t address, uint32_t size, uint32_t value) {
    return {true, address, size, value};
}

// `count` word reads from `source` then `count` word writes of the same
// words to `destination`.
std::vector<GeneratorAccess> wordBurst(uint32_t source, uint32_t destination, uint32_t count) {
    // The written values follow the source address, not the destination. With 0x100, 0x800 and 4,
    // the reads cover 0x100 to 0x10C and the first write is 0x03020100 at 0x800; four words are
    // just what the 16-byte FIFO holds.
    std::vector<GeneratorAccess> accesses;
    for (uint32_t i = 0; i < count; ++i)
        accesses.push_back(R(source + 4 * i, 4, patternWord(source + 4 * i)));
    for (uint32_t i = 0; i < count; ++i)
        accesses.push_back(W(destination + 4 * i, 4, patternWord(source + 4 * i)));
    return accesses;
}

std::vector<GeneratorAccess> joined(std::initializer_list<std::vector<GeneratorAccess>> parts) {
    std::vector<GeneratorAccess> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Four bytes read one by one, then written as one word.
std::vector<GeneratorAccess> bytesToWord(uint32_t source, uint32_t destination) {
    // The byte read first ends up lowest in the word: from 0x104 the bytes 4, 5, 6, 7 become
    // 0x07060504.
    return {R(source, 1, source & 0xFF), R(source + 1, 1, (source + 1) & 0xFF),
            R(source + 2, 1, (source + 2) & 0xFF), R(source + 3, 1, (source + 3) & 0xFF),
            W(destination, 4, patternWord(source))};
}

constexpr ChannelState ACTIVE = ChannelState::Active;
constexpr ChannelState DONE = ChannelState::Done;
constexpr ChannelState ERROR = ChannelState::Error;

// clang-format off
const EngineCase kEngineCases[] = {
    {"MemoryToMemoryBytesToWordsIn25Units",
     {16, 1, 1, BYTE, WORD}, configWord(0), false, false, 0, 0,
     {{30, 5, DONE}},
     joined({bytesToWord(0x100, 0x800), bytesToWord(0x104, 0x804), bytesToWord(0x108, 0x808),
             bytesToWord(0x10C, 0x80C)}),
     {}},
    {"BigEndianHalfwordSourceIsExchanged",
     {1, 0, 0, HALF, HALF, true, true, 0, 1}, configWord(0), false, true, 0, 0,
     {{10, 6, DONE}},
     {R(0x102, 2, 0x0302)},
     {W(0x800, 2, 0x0203)}},
    {"BigEndianDestinationReversesWordsAndMovesBytes",
     {2, 0, 0, BYTE, BYTE, true, true, 1, 0}, configWord(0), false, true, 0, 0,
     {{10, 2, DONE}},
     {W(0x803, 1, 0x00), W(0x802, 1, 0x01)},
     {R(0x100, 1, 0x00), R(0x101, 1, 0x01)}},
    {"BigEndianWordDestination",
     {1, 0, 0, WORD, WORD, true, true, 1, 0}, configWord(0), false, true, 0, 0,
     {{10, 6, DONE}},
     {W(0x800, 4, 0x00010203)},
     {R(0x100, 4, 0x03020100)}},
    {"Flow6ShortensTheLastBurstToTheFifo",
     {0, 1, 2, WORD, WORD}, configWord(6), false, false, loom::periph::kLastBurstRequest, 0,
     {{50, 44, ACTIVE, 1, 0}, {50, 46, DONE}},
     wordBurst(0x100, 0x800, 4),
     {}},
    {"ClearResponsesOnEveryBurstToAPeripheral",
     {8, 1, 1, WORD, WORD, true, false}, configWord(1), true, false, 0, loom::periph::kBurstRequest,
     {{100, 90, ACTIVE, 0, 2}, {100, 90, DONE, 0, 3}},
     {},
     {}},
    {"TerminalCountOnlyOnTheLastBurstWithoutClear",
     {8, 1, 1, WORD, WORD, true, false}, configWord(1), false, false, 0, loom::periph::kBurstRequest,
     {{100, 80, DONE, 0, 1}},
     {},
     {}},
    {"Flow2HeldBurstRequestInThreeSteps",
     {8, 1, 1, WORD, WORD}, configWord(2), true, false, loom::periph::kBurstRequest, 0,
     {{100, 94, ACTIVE, 2, 0}, {100, 90, ACTIVE, 3, 0}, {100, 96, DONE}},
     joined({wordBurst(0x100, 0x800, 4), wordBurst(0x110, 0x810, 4)}),
     {}},
    {"TransferSizeZeroEndsDone",
     {0}, configWord(0), false, false, 0, 0,
     {{10, 9, DONE}},
     {},
     {}},
    {"ThreeBytesFillNoWordAndEndDone",
     {3, 0, 0, BYTE, WORD}, configWord(0), false, false, 0, 0,
     {{10, 9, DONE}},
     {},
     {}},
    {"EmptyItemToAPeripheralGivesTheLastResponse",
     {0}, configWord(1), false, false, 0, 0,
     {{10, 9, DONE, 0, 1}},
     {},
     {}},
    {"EmptyItemToAPeripheralWithClearGivesThree",
     {0}, configWord(3), true, false, 0, 0,
     {{10, 9, DONE, 0, 3}},
     {},
     {}},
    {"SingleRequestDoesNotStartADestinationBurst",
     {4, 1, 1, WORD, WORD}, configWord(1), false, false, 0, loom::periph::kSingleRequest,
     {{10, 9, ChannelState::Waiting}},
     {},
     {}},
    {"HaltWaitsAtTheSourceDecision",
     {4, 1, 1, WORD, WORD}, configWord(0, loom::periph::kConfigHalt), false, false, 0, 0,
     {{10, 8, ChannelState::Waiting}},
     {},
     {}},
};
// clang-format on

class EngineTable : public ::testing::TestWithParam<EngineCase> {};

// Each tabled step has budget to spare, so it ends because the channel is done, has to wait, or
// has a response to hand over. Flow6 shows the last kind: two decisions and four reads use 6 units
// and leave a source response, and the four writes follow in the next step.
TEST_P(EngineTable, StepsAsTabled) {
    const EngineCase& c = GetParam();
    EngineBench bench(16, c.generateClear);
    bench.engine.m1_big_endian = c.master0BigEndian;
    auto& channel = bench.enable(0, c.control, c.config);
    // Set by hand from the configuration bit, because the bench's enable does not assign the flag
    // in its own code.
    channel.halt = (c.config & loom::periph::kConfigHalt) != 0;
    // Requests follow enable, which links the channel to its lines, so the request word meets a
    // channel that is already set up.
    if (c.srcRequest) bench.request(kSrcLine, c.srcRequest);
    if (c.dstRequest) bench.request(kDstLine, c.dstRequest);
    for (size_t i = 0; i < c.steps.size(); ++i) {
        const StepExpectation& step = c.steps[i];
        SCOPED_TRACE("step " + std::to_string(i + 1));
        EXPECT_EQ(bench.engine.step_channel(channel, step.budget), step.left);
        EXPECT_EQ(channel.state, step.state);
        EXPECT_EQ(channel.src_resp, step.srcResp);
        EXPECT_EQ(channel.dst_resp, step.dstResp);
        EXPECT_FALSE(channel.preempted);
        // The controller sends the responses between steps.
        channel.src_resp = channel.dst_resp = 0;
    }
    if (!c.master0.empty() || !c.master1.empty()) {
        EXPECT_EQ(bench.master[0].accesses, c.master0);
        EXPECT_EQ(bench.master[1].accesses, c.master1);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, EngineTable, ::testing::ValuesIn(kEngineCases),
                         [](const ::testing::TestParamInfo<EngineCase>& info) { return info.param.name; });

// Flow 4 starts with a transfer size of 0, so the counts come from the destination's request. A
// single request asks for one word, which takes four byte items from the source.
TEST(DmacEngine, Flow4SingleDestinationRequestPlansTheCoveringSourceItems) {
    EngineBench bench;
    auto& channel = bench.enable(0, {0, 1, 1, BYTE, WORD}, configWord(4));
    bench.request(kDstLine, loom::periph::kSingleRequest);
    // A budget of 1 pays for the destination decision alone, which freezes the channel with its
    // plan made and nothing read yet.
    EXPECT_EQ(bench.engine.step_channel(channel, 1), 0u);
    EXPECT_EQ(channel.dst_burst_left, 1u);
    EXPECT_EQ(channel.src_count, 4u);
    EXPECT_EQ(channel.dst_count, 1u) << "not a last request";
    // The source decision costs its unit even when it ends in waiting, hence 4 left of 5.
    EXPECT_EQ(bench.engine.step_channel(channel, 5), 4u) << "the source decision waits for a request";
    EXPECT_EQ(channel.state, ChannelState::Waiting);
    // No step runs between this request and the check after it, so the change back to Active comes
    // from handling the request word itself.
    bench.request(kSrcLine, loom::periph::kBurstRequest);
    EXPECT_EQ(channel.state, ChannelState::Active) << "a request wakes the waiting channel";
}

// Four words are read into the FIFO, the one for 0x800 is written and the next one fails. 16 - 4 =
// 12 bytes must remain and the address must stay at 0x804, so an item is dropped and the address
// advanced only after a successful write.
TEST(DmacEngine, FailedWriteKeepsTheItemInTheFifo) {
    EngineBench bench;
    bench.master[0].failRange(0x804, 0x807);
    auto& channel = bench.enable(0, {4, 1, 1, WORD, WORD}, configWord(0));
    bench.engine.step_channel(channel, 50);
    EXPECT_EQ(channel.state, ChannelState::Error);
    EXPECT_EQ(channel.dst_addr, 0x804u);
    EXPECT_EQ(channel.fifo.size(), 12u);
    EXPECT_TRUE(bench.errors.empty()) << "data errors are the controller's to report";
}

// Bit 0 of the link picks the bus master and is not part of the address. The item is four words in
// the order source, destination, next link, control.
TEST(DmacEngine, LinkedListItemAt0x1001IsFetchedThroughBusmaster1From0x1000) {
    EngineBench bench;
    FakeGenerator& master1 = bench.master[1];
    const ControlWord next{8, 1, 1, WORD, WORD};
    master1.store32(0x1000, 0x200);
    master1.store32(0x1004, 0x900);
    master1.store32(0x1008, 0x2003);
    master1.store32(0x100C, next.word());
    // Enabled with a size of 0, so the count of 8 checked below can only come from the fetched
    // control word.
    auto& channel = bench.enable(0, {0}, configWord(0));
    channel.lli = 0x1001;
    ASSERT_TRUE(bench.engine.load_next_lli(0));
    // store32 leaves no log entries, so the list holds the engine's own fetches and nothing from
    // the set-up.
    EXPECT_EQ(master1.accesses,
              (std::vector<GeneratorAccess>{R(0x1000, 4, 0x200), R(0x1004, 4, 0x900), R(0x1008, 4, 0x2003),
                                            R(0x100C, 4, next.word())}));
    EXPECT_TRUE(bench.master[0].accesses.empty());
    EXPECT_EQ(channel.src_addr, 0x200u);
    EXPECT_EQ(channel.dst_addr, 0x900u);
    EXPECT_EQ(channel.lli, 0x2001u) << "bit 1 of the next link cleared";
    EXPECT_EQ(channel.control, next.word());
    EXPECT_EQ(channel.dst_count, 8u);
    EXPECT_EQ(channel.state, ChannelState::Active);

    channel.lli = 0;
    EXPECT_FALSE(bench.engine.load_next_lli(0)) << "no further item";
    EXPECT_EQ(channel.state, ChannelState::Active);
}

// The third word, the next link, is the one that fails. The source address was already taken over
// by then and is not rolled back. Unlike a failed data access, a failed fetch is reported by the
// engine itself through raiseChannelError.
TEST(DmacEngine, FailedFetchRaisesTheChannelErrorAndKeepsTheWordsRead) {
    EngineBench bench;
    bench.master[0].failRange(0x3008, 0x300B);
    bench.master[0].store32(0x3000, 0x440);
    // Channel 3 instead of 0, so that the reported number is seen to be the channel's own.
    auto& channel = bench.enable(3, {0}, configWord(0));
    channel.lli = 0x3000;
    EXPECT_FALSE(bench.engine.load_next_lli(3));
    EXPECT_EQ(channel.state, ChannelState::Error);
    EXPECT_EQ(channel.src_addr, 0x440u);
    EXPECT_EQ(bench.errors, std::vector<uint32_t>{3}) << "whatever the channel's error mask";
}

// The largest FIFO with the longest bursts on both sides: every byte arrives,
// and the content never leaves the channel's storage.
TEST(DmacEngine, LargestFifoWithLongestBurstsCopiesEveryWord) {
    EngineBench bench(loom::periph::ChannelFifo::kStorageBytes);
    auto& channel = bench.enable(0, {1000, 7, 7, BYTE, WORD}, configWord(0), 0x100, 0x4000);
    // Counts the steps so that a channel that stops making progress ends the loop. At least 1000
    // byte reads and 250 word writes are needed, which is 13 steps or more at 97 units each, well
    // under the limit of 100.
    uint32_t steps = 0;
    while (channel.state == ChannelState::Active && steps++ < 100) bench.engine.step_channel(channel, 97);
    // Fatal on purpose: after a stall or an error the checks of the memory below would have
    // nothing to say.
    ASSERT_EQ(channel.state, ChannelState::Done);
    for (uint32_t a = 0; a < 1000; ++a)
        ASSERT_EQ(bench.master[0].memory[0x4000 + a], (0x100 + a) & 0xFF) << a;
    EXPECT_EQ(bench.master[0].memory[0x4000 + 1000], (0x4000 + 1000) & 0xFF) << "nothing beyond the item";
}

}  // namespace
}  // namespace dmac_test
