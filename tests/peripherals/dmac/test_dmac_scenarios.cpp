// The small DMA controller in simulated time, one simulation per test case:
// memory-to-memory items with their status and interrupts, the activation
// delay, software and peripheral requests with preemption, halting, reset,
// a two-item linked list, and the mended cases (FIFO sizes outside the
// supported range, items without a whole destination item, a failed
// linked-list fetch).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/peripherals/dmac/dmac_bench.h"
#include "tests/peripherals/rig/input_driver.h"
#include "tests/support/sc_harness.h"

namespace dmac_test {
namespace {

using namespace loom::periph;

constexpr Level A = Level::Asserted;
constexpr Level R = Level::Released;
// In `configWord` a set mask bit lets the interrupt through rather than blocking it: with the bit
// absent the raw status still sets, but the masked status and the output line stay quiet.
constexpr uint32_t kTcMask = kConfigTerminalCountMask;
constexpr uint32_t kErrMask = kConfigErrorMask;

// Runs `script` from time 0 for `us` microseconds of simulated time.
void run(DmacBench& bench, const std::function<void()>& script, double us = 20) {
    // The script is queued after the bench has started and runs while `runFor` advances time, so
    // the lambdas may capture the test's locals by reference. Whatever a script has not reached
    // when `us` runs out is not executed; the longest script here waits 25 + 2000 ns, well inside
    // the default 20 us.
    bench.start();
    zrk_test::atStart(script);
    zrk_test::runFor(sc_core::sc_time(us, sc_core::SC_US));
}

// Blocks the calling SystemC process, so it may be called only from inside a script. The
// expectations treat 10 ns as one cycle: 50 ns below is matched against `cyclesToTicks(5)`.
void waitNs(double ns) {
    sc_core::wait(sc_core::sc_time(ns, sc_core::SC_NS));
}

// Whether memory 0 holds at `destination` the `bytes` of the pattern at `source`.
bool copied(const DmacBench& bench, uint32_t source, uint32_t destination, uint32_t bytes) {
    // The expected byte is computed from the source address, not read from memory, so this relies
    // on the source still holding the bench's address pattern. For `source` 0x180 the first bytes
    // expected are 0x80, 0x81 and so on, wrapping to 0x00 after 0xFF.
    for (uint32_t i = 0; i < bytes; ++i)
        if (bench.memory[0].bytes[destination + i] != ((source + i) & 0xFF)) return false;
    return true;
}

// Both bounds are inclusive. Reads and writes both count, but only by the address an access starts
// at, and only in memory 0.
bool touched(const DmacBench& bench, uint64_t first, uint64_t last) {
    for (const auto& access : bench.memory[0].accesses)
        if (access.address >= first && access.address <= last) return true;
    return false;
}

// Four word transfers, so 16 bytes. The two flags after the widths make the source and destination
// addresses advance, and the last one is control bit 31, which asks for the terminal count.
const ControlWord kFourWordsWithTc{4, 1, 1, WORD, WORD, true, true, 0, 0, true};

TEST(DmacScenario, MemoryToMemoryItemRaisesTheTerminalCount) {
    DmacBench bench;
    uint64_t written = 0;
    run(bench, [&] {
        // The controller is enabled before the channel is programmed, so the channel's own
        // configuration write is what starts the copy. `DmacNoWholeItem` uses the opposite order
        // to arm two channels first.
        bench.write("enable", Configuration, 1);
        bench.program(0, 0x100, 0x800, {16, 1, 1, WORD, WORD, true, true, 0, 0, true},
                      configWord(0, kTcMask));
        written = zrk_test::nowTicks();
        EXPECT_TRUE(copied(bench, 0x100, 0x800, 64)) << "moved inside the configuration write";
        bench.expect("raw", RawIntTCStatus, 1);
        bench.expect("masked", IntTCStatus, 1);
        bench.expect("status", IntStatus, 1);
        bench.expect("disabled", EnabledChannels, 0);
        // Completion clears only bit 0, the enable bit; the interrupt mask stays as programmed.
        bench.expect("enable bit cleared", channelRegister(0, ChannelConfig), configWord(0, kTcMask) & ~1u);
        // No simulated time passes between the copy and this clear, so the line's release carries
        // the same tick as its assertion. That is why both changes are expected at `written`.
        bench.write("clear", IntTCClear, 1);
        bench.expect("cleared", RawIntTCStatus, 0);
    });
    // Levels are driven only when they change.
    EXPECT_EQ(bench.inttc().changes, (std::vector<Change>{{written, A}, {written, R}}));
    EXPECT_EQ(bench.intr().changes, (std::vector<Change>{{written, A}, {written, R}}));
    EXPECT_TRUE(bench.interr().changes.empty());
}

TEST(DmacScenario, ControlBit31ClearRaisesNoTerminalCount) {
    DmacBench bench;
    run(bench, [&] {
        bench.write("enable", Configuration, 1);
        // The control word stops after the widths, which leaves the terminal-count flag clear. The
        // mask bit is set all the same, so a quiet line can only come from the item never setting
        // even the raw status.
        bench.program(1, 0x100, 0x800, {4, 1, 1, WORD, WORD}, configWord(0, kTcMask));
        EXPECT_TRUE(copied(bench, 0x100, 0x800, 16));
        bench.expect("raw", RawIntTCStatus, 0);
    });
    EXPECT_TRUE(bench.inttc().changes.empty());
}

TEST(DmacScenario, ActivateDelayDefersTheFirstAccessByItsCycles) {
    DmacBench bench(loom::Params{{"activate_delay", "10"}});
    run(bench, [&] {
        bench.write("enable", Configuration, 1);
        bench.program(0, 0x100, 0x800, kFourWordsWithTc, configWord(0));
        EXPECT_TRUE(bench.memory[0].accesses.empty()) << "nothing during the register write";
        // 90 ns is 9 cycles, one short of the delay; the further 20 ns bring the time to 11
        // cycles, one past it. The margins on both sides keep the checks off the exact tick of
        // activation.
        waitNs(90);
        EXPECT_TRUE(bench.memory[0].accesses.empty()) << "nothing before 10 cycles";
        waitNs(20);
        EXPECT_TRUE(copied(bench, 0x100, 0x800, 16));
    });
}

TEST(DmacScenario, SoftBurstRequestWakesAWaitingPeripheralToMemoryChannel) {
    // Four words take four reads and four writes, more than a limit of 3 lets through in one go.
    // The item is therefore still unfinished when the request write returns, which makes the held
    // request bit and the `Active` state observable.
    DmacBench bench(loom::Params{{"max_transfer", "3"}});
    run(bench, [&] {
        bench.write("enable", Configuration, 1);
        // Channel 2 from the peripheral on line 3 to memory.
        const uint32_t config = 1u | 3u << 1 | 2u << 11;
        bench.program(2, 0x100, 0x800, {4, 1, 1, WORD, WORD, false, true}, config);
        // The channel is enabled, but a peripheral source needs a request before anything moves.
        EXPECT_EQ(bench.engine().channels[2].state, ChannelState::Waiting);
        bench.write("soft burst on line 3", SoftBReq, 1u << 3);
        bench.expect("held until the item completes", SoftBReq, 1u << 3);
        EXPECT_EQ(bench.engine().channels[2].state, ChannelState::Active);
        waitNs(200);
        bench.expect("cleared at completion", SoftBReq, 0);
        bench.expect("disabled", EnabledChannels, 0);
        std::vector<uint64_t> reads;
        // Only reads are collected, because the writes go to advancing destination addresses. The
        // source flag is false in this control word, so all four reads must repeat 0x100.
        for (const auto& access : bench.memory[0].accesses)
            if (!access.write) reads.push_back(access.address);
        EXPECT_EQ(reads, std::vector<uint64_t>(4, 0x100)) << "the peripheral's address stays";
    });
    // The request came from software, yet the peripheral on the line still receives exactly one
    // response.
    EXPECT_EQ(bench.peripherals[3].responses, std::vector<uint32_t>{1});
}

TEST(DmacScenario, ChannelConfigShowsTheFifoHoldingDataAndControlHidesTheSize) {
    DmacBench bench(loom::Params{{"max_transfer", "4"}});
    run(bench, [&] {
        bench.write("enable", Configuration, 1);
        // The size is 0x10 + 0x8 = 24 words, or 96 bytes. With a limit of 4 the first run stops
        // midway and leaves data in the FIFO, so the flag can be read before the copy goes on.
        bench.program(3, 0x100, 0x800, {0x10 | 0x8, 1, 1, WORD, WORD}, configWord(0));
        bench.expect("two words in the FIFO", channelRegister(3, ChannelConfig),
                     configWord(0) | kConfigFifoNotEmpty);
        const size_t accesses = bench.memory[0].accesses.size();
        // Writing an unchanged value must not push the copy forward. Comparing the access counts
        // around the write shows it, since no simulated time passes in between.
        bench.write("same bits again", Configuration, 1);
        EXPECT_EQ(bench.memory[0].accesses.size(), accesses) << "no run inside the rewrite";
        bench.expect("size bits read as 0", channelRegister(3, ChannelControl),
                     ControlWord{0x18, 1, 1, WORD, WORD}.word() & ~0xFFFu);
        waitNs(1000);
        // The expected value also lacks `kConfigFifoNotEmpty`, so the FIFO must have drained by
        // the time the channel disables itself.
        bench.expect("done and disabled", channelRegister(3, ChannelConfig), configWord(0) & ~1u);
        EXPECT_TRUE(copied(bench, 0x100, 0x800, 4 * 0x18));
    });
}

TEST(DmacScenario, RequestForChannel1PreemptsChannel3) {
    DmacBench bench(loom::Params{{"max_transfer", "8"}});
    run(bench, [&] {
        bench.write("enable", Configuration, 1);
        // Channel 1 waits for the peripheral on line 1 to send words to 0x3000.
        bench.program(1, 0x1000, 0x3000, {4, 1, 1, WORD, WORD, false, true}, 1u | 1u << 1 | 2u << 11);
        bench.program(3, 0x100, 0x800, {64, 1, 1, WORD, WORD}, configWord(0));
        // 25 ns falls between two cycles, while channel 3 is still busy with its 64 words, so the
        // request arrives in the middle of a copy.
        waitNs(25);
        bench.peripherals[1].request(kBurstRequest);
        waitNs(2000);
        bench.expect("both done", EnabledChannels, 0);
    });
    // Channel 3's accesses, then channel 1's, then channel 3's again.
    std::vector<int> owners;
    for (const auto& access : bench.memory[0].accesses) {
        // Channel 1 uses only 0x1000 and 0x3000 upwards, and channel 3 stays below 0x900, so the
        // address alone tells them apart. Runs of the same owner collapse into one entry; {3, 1,
        // 3} therefore also means that channel 1's item was not interrupted.
        const int owner = access.address >= 0x1000 && access.address < 0x4000 ? 1 : 3;
        if (owners.empty() || owners.back() != owner) owners.push_back(owner);
    }
    EXPECT_EQ(owners, (std::vector<int>{3, 1, 3}));
    EXPECT_TRUE(copied(bench, 0x100, 0x800, 256));
    EXPECT_EQ(bench.peripherals[1].responses, std::vector<uint32_t>{1});
}

TEST(DmacScenario, HaltedChannelCompletesItsItemButWaits) {
    DmacBench bench;
    run(bench, [&] {
        bench.write("enable", Configuration, 1);
        // A size of 0 lets the item complete without a data access, so any access recorded could
        // only be the fetch of the next item at 0x2000. The halt bit has to hold that fetch back
        // while the channel stays enabled.
        bench.program(0, 0x100, 0x800, {0, 1, 1, WORD, WORD, true, true, 0, 0, true},
                      configWord(0, kTcMask | kConfigHalt), 0x2000);
        bench.expect("terminal count", RawIntTCStatus, 1);
        bench.expect("still enabled", EnabledChannels, 1);
        EXPECT_EQ(bench.engine().channels[0].state, ChannelState::Waiting);
        EXPECT_TRUE(bench.memory[0].accesses.empty()) << "the next item is not fetched";
    });
}

TEST(DmacScenario, ResetDisablesTheChannelsAndReleasesTheOutputs) {
    DmacBench bench;
    periph_rig::InputDriver<ZRK_TQB2_Tessel_Z44_UVO_NMS::Signal_45> resetIn(bench.dut.port("reset_in"));
    uint64_t resetAt = 0;
    run(bench, [&] {
        bench.write("enable", Configuration, 1);
        bench.program(0, 0x100, 0x800, kFourWordsWithTc, configWord(0, kTcMask));
        bench.program(1, 0x100, 0x900, {4}, 1u | 1u << 1 | 2u << 11 | kErrMask);
        bench.expect("waiting channel 1", EnabledChannels, 2);
        // Moves time on, so that the release at `resetAt` has a different tick from the assertion
        // before it.
        waitNs(100);
        resetAt = zrk_test::nowTicks();
        // The reset acts within this call: the registers are read back with no wait after it.
        resetIn.drive(Level::Asserted);
        bench.expect("no channel", EnabledChannels, 0);
        for (uint32_t offset : {ChannelSrcAddr, ChannelDstAddr, ChannelLLI, ChannelControl, ChannelConfig})
            bench.expect("channel 1 register", channelRegister(1, offset), 0);
        bench.expect("configuration", Configuration, 0);
        bench.expect("status", RawIntTCStatus, 0);
    });
    EXPECT_EQ(bench.inttc().changes.back(), (Change{resetAt, R}));
    EXPECT_EQ(bench.intr().changes.back(), (Change{resetAt, R}));
}

// Either reset during a long copy stops it: the destination keeps what was
// written before the reset.
struct ResetCase {
    const char* name;
    bool viaResetIn;
};

class DmacResetDuringACopy : public ::testing::TestWithParam<ResetCase> {};

TEST_P(DmacResetDuringACopy, NoByteMovesAfterTheReset) {
    constexpr uint32_t kWords = 64;
    DmacBench bench(loom::Params{{"max_transfer", "4"}});
    periph_rig::InputDriver<ZRK_TQB2_Tessel_Z44_UVO_NMS::Signal_45> resetIn(bench.dut.port("reset_in"));
    std::vector<uint8_t> atReset;
    // Returns a copy of the 256 destination bytes, so the snapshot taken at the reset stays fixed
    // while the memory could still change.
    auto destination = [&] {
        return std::vector<uint8_t>(bench.memory[0].bytes.begin() + 0x800,
                                    bench.memory[0].bytes.begin() + 0x800 + 4 * kWords);
    };
    run(bench, [&] {
        bench.write("enable", Configuration, 1);
        // Source 0x180 holds 0x80 where destination 0x800 holds 0x00, and the two patterns stay
        // 0x80 apart over the whole range, so every copied byte is visible.
        bench.program(0, 0x180, 0x800, {kWords, 1, 1, WORD, WORD, true, true, 0, 0, true},
                      configWord(0, kTcMask));
        waitNs(200);
        if (GetParam().viaResetIn)
            resetIn.drive(Level::Asserted);
        else
            bench.dut.drive().reset(0);
        // Taken straight after the reset; the rest of the 20 us gives a copy that had survived it
        // ample time to show up as a difference.
        atReset = destination();
        bench.expect("no channel", EnabledChannels, 0);
    });
    EXPECT_EQ(destination(), atReset);
    // The memory holds the byte pattern of its addresses: a destination byte
    // from 0x180 on differs from the one it replaces.
    EXPECT_TRUE(copied(bench, 0x180, 0x800, 4)) << "the copy had begun";
    EXPECT_FALSE(copied(bench, 0x180, 0x800, 4 * kWords)) << "and had not ended";
}

INSTANTIATE_TEST_SUITE_P(Resets, DmacResetDuringACopy,
                         ::testing::Values(ResetCase{"reset_in", true}, ResetCase{"control", false}),
                         [](const ::testing::TestParamInfo<ResetCase>& info) { return info.param.name; });

TEST(DmacScenario, TwoItemLinkedListRaisesOneTerminalCountPerItem) {
    DmacBench bench(loom::Params{{"max_transfer", "10"}});
    const ControlWord second{4, 1, 1, WORD, WORD, true, true, 0, 0, true};
    // A list item is four words in the order source, destination, next item, control. The 0 in
    // third place ends the list.
    const uint32_t item[] = {0x140, 0x900, 0, second.word()};
    std::memcpy(&bench.memory[1].bytes[0x2000], item, sizeof item);
    uint64_t first = 0;
    run(bench, [&] {
        bench.write("enable", Configuration, 1);
        // Bit 0 of the link selects the memory to fetch from and is not part of the address:
        // 0x2001 reads the item at 0x2000 of memory 1, where it was stored above.
        bench.program(0, 0x100, 0x800, kFourWordsWithTc, configWord(0, kTcMask), 0x2001);
        first = zrk_test::nowTicks();
        waitNs(50);
        // The clear must come before the second item ends. The line is driven only on a change, so
        // without this release at 5 cycles the second terminal count at 10 cycles would add no
        // entry.
        bench.write("clear the first", IntTCClear, 1);
        waitNs(500);
        bench.expect("list ended", EnabledChannels, 0);
    });
    EXPECT_TRUE(copied(bench, 0x100, 0x800, 16));
    EXPECT_TRUE(copied(bench, 0x140, 0x900, 16));
    EXPECT_EQ(
        bench.inttc().changes,
        (std::vector<Change>{{first, A}, {first + cyclesToTicks(5), R}, {first + cyclesToTicks(10), A}}));
}

// `used` is the size each channel must end up with, and `message` is the exact and only line
// expected in the log.
struct FifoSizeCase {
    const char* value;
    uint32_t used;
    const char* message;
};

class DmacFifoSize : public ::testing::TestWithParam<FifoSizeCase> {};

TEST_P(DmacFifoSize, OutsideTheRangeIsReportedAndClamped) {
    const FifoSizeCase& c = GetParam();
    DmacBench bench(loom::Params{{"fifo_size", c.value}});
    run(bench, [&] {
        bench.write("enable", Configuration, 1);
        // 256 byte reads are packed into 64 word writes, so four bytes must gather in the FIFO
        // before a write. The smallest clamped size, 7, still has room for that.
        bench.program(0, 0x100, 0x800, {256, 7, 7, BYTE, WORD}, configWord(0));
        EXPECT_TRUE(copied(bench, 0x100, 0x800, 256));
    });
    for (const auto& channel : bench.engine().channels) EXPECT_EQ(channel.fifo_size, c.used);
    EXPECT_EQ(bench.messages.lines, (std::vector<std::string>{c.message}));
}

INSTANTIATE_TEST_SUITE_P(
    Values, DmacFifoSize,
    ::testing::Values(FifoSizeCase{"4096", 1028, "-1 dma: fifo_size 4096 is not supported, using 1028\n"},
                      FifoSizeCase{"0", 7, "-1 dma: fifo_size 0 is not supported, using 7\n"}),
    [](const ::testing::TestParamInfo<FifoSizeCase>& info) {
        return std::string("Value") + info.param.value;
    });

class DmacNoWholeItem : public ::testing::TestWithParam<ControlWord> {};

// The higher-priority channel's item ends Done with its terminal count, and
// channel 1 runs after it.
TEST_P(DmacNoWholeItem, EndsDoneAndLetsALowerPriorityChannelRun) {
    DmacBench bench;
    run(bench, [&] {
        bench.program(0, 0x100, 0x800, GetParam(), configWord(0, kTcMask));
        bench.program(1, 0x200, 0x900, kFourWordsWithTc, configWord(0, kTcMask));
        // Enabling last means both channels are already armed, so this single write has to run
        // channel 0's item and then channel 1's. The raw status 3 is bits 0 and 1 together.
        bench.write("enable", Configuration, 1);
        bench.expect("both items", RawIntTCStatus, 3);
        bench.expect("both disabled", EnabledChannels, 0);
        EXPECT_TRUE(copied(bench, 0x200, 0x900, 16));
        EXPECT_FALSE(touched(bench, 0x800, 0x8FF));
    });
}

// The first item has no transfers at all. The second has 3 transfers of one byte, 3 bytes in
// total, which cannot fill one 4-byte destination word.
INSTANTIATE_TEST_SUITE_P(Items, DmacNoWholeItem,
                         ::testing::Values(ControlWord{0, 1, 1, WORD, WORD, true, true, 0, 0, true},
                                           ControlWord{3, 1, 1, BYTE, WORD, true, true, 0, 0, true}),
                         [](const ::testing::TestParamInfo<ControlWord>& info) {
                             return "Size" + std::to_string(info.param.size);
                         });

TEST(DmacScenario, FailedFetchWithTheErrorMaskClearSetsOnlyTheRawStatus) {
    DmacBench bench;
    // These 16 bytes are exactly one list item. The link 0x2000 has bit 0 clear, so the fetch goes
    // to memory 0 and meets the failing range.
    bench.memory[0].failRange(0x2000, 0x200F);
    run(bench, [&] {
        bench.write("enable", Configuration, 1);
        bench.program(0, 0x100, 0x800, kFourWordsWithTc, configWord(0), 0x2000);
        bench.expect("raw error", RawIntErrorStatus, 1);
        bench.expect("masked error", IntErrorStatus, 0);
        bench.expect("disabled", EnabledChannels, 0);
    });
    EXPECT_TRUE(bench.interr().changes.empty());
}

TEST(DmacScenario, FailedDataAccessRaisesTheErrorInterrupt) {
    DmacBench bench;
    // This is the second destination word of the item, so the failure comes after the copy has
    // begun. Channel 2 reports it as bit 2, the value 4, and the terminal count its control word
    // asks for must not appear.
    bench.memory[0].failRange(0x804, 0x807);
    uint64_t at = 0;
    run(bench, [&] {
        bench.write("enable", Configuration, 1);
        bench.program(2, 0x100, 0x800, kFourWordsWithTc, configWord(0, kErrMask));
        at = zrk_test::nowTicks();
        bench.expect("raw error", RawIntErrorStatus, 4);
        bench.expect("masked error", IntErrorStatus, 4);
        bench.expect("no terminal count", RawIntTCStatus, 0);
    });
    EXPECT_EQ(bench.interr().changes, (std::vector<Change>{{at, A}}));
}

}  // namespace
}  // namespace dmac_test
