// The flash and SRAM gating of the secure control block, through the
// filter on the board: the geometry, the gating registers' rules, blocks
// made non-secure through the look-up table, the watermark, violations with
// their status bit and pulse, the refreshes, and a block size too large for
// the table replaced by the largest one.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "securectrl_bench.h"

namespace {

using namespace securectrl_test;
using Component = ZRK_TQB2_Tessel_Z44_UVO_NMS::Component__TQB2_SecureCtrl;

// kFlashNs and kFlashS are two aliases of the same flash: a block is found from the offset within
// the alias, so 0xA000 in either one is the same block.
constexpr uint64_t kFlashNs = 0x00000000;
constexpr uint64_t kFlashS = 0x10000000;
constexpr uint64_t kSramNs = 0x20000000;

// One violation is two level changes, so the tests count changes in multiples of this size.
const std::vector<SignalState> kPulse = {SignalState::Asserted, SignalState::Released};

// Register accesses go through the TQB2 secure map, memory accesses through the filter.
struct Gating : ::testing::Test {
    void set(uint32_t offset, uint32_t value) { bench.set(bench.tqb2Secure, offset, value); }
    uint32_t get(uint32_t offset) { return bench.get(bench.tqb2Secure, offset); }
    uint32_t secErrState() { return get(sc::SEC_ERR_STATE); }

    SecureCtrlBench bench;
    // Declared after `bench`, since members are initialised in declaration order and this one
    // refers into it.
    periph_rig::ScriptedMaster& cpu = bench.filter;
};

TEST_F(Gating, DefaultGeometryAndRegisterRules) {
    EXPECT_EQ(get(FLASH_BLK_MAX), 511u);
    EXPECT_EQ(get(FLASH_BLK_CFG), 3u);
    // 512 words of 32 blocks of 256 bytes cover 4 MiB; the highest index is therefore 511.
    EXPECT_EQ(bench.dut.as<Component>().flashGating().lut.size(), 512u);
    struct Row {
        uint32_t offset;
        uint32_t written;
        uint32_t readBack;
    };
    // The base keeps only bits 5 to 21 (0x12345678 becomes 0x00345660), and the limit reads its
    // low five bits as ones. BLK_MAX and BLK_CFG ignore writes. An index above 511 is not wrapped:
    // 600 leaves 0, not 88.
    const Row rows[] = {
        {FLASH_CTRL, 0x17, 0x17},  // stored 0x13, bit 2 the watermark support
        {sc::SRAM_SET + sc::X_WMK_RBAR, 0x12345678, 0x00345660},
        {sc::SRAM_SET + sc::X_WMK_RLAR, 0x1000, 0x101F},
        {FLASH_BLK_MAX, 7, 511},
        {FLASH_BLK_CFG, 7, 3},
        {FLASH_BLK_IDX, 600, 0},
        {sc::FLASH_SET + 0x4, 0xFFFFFFFF, 0},
    };
    for (const Row& row : rows) {
        set(row.offset, row.written);
        EXPECT_EQ(get(row.offset), row.readBack) << std::hex << row.offset;
    }
    // The rows write the SRAM limit and leave the flash one alone, as the reset value can be seen
    // only before the first write.
    EXPECT_EQ(get(sc::FLASH_SET + sc::X_WMK_RLAR), 0x1Eu) << "reset value, not 0x1F";
}

TEST(GatingWatermark, UnsupportedTheWatermarkBitReadsClearAndDoesNothing) {
    SecureCtrlBench bench(loom::Params{{"FLASH_WATERMARK_SUPPORTED", "false"}});
    bench.set(bench.tqb2Secure, FLASH_CTRL, 0x17);
    EXPECT_EQ(bench.get(bench.tqb2Secure, FLASH_CTRL), 0x13u);
    bench.set(bench.tqb2Secure, FLASH_CTRL, 0x2);
    bench.set(bench.tqb2Secure, FLASH_WMK_RLAR, 0xFFF);
    // Bit 1 of CTRL was set and the limit covers address 0, yet the read is refused and reported.
    bench.filter.readChecked("the watermark makes nothing non-secure", data(kFlashNs, NON_SECURE), 0);
    EXPECT_EQ(bench.get(bench.tqb2Secure, sc::SEC_ERR_STATE), 1u);
}

// Word 5 covers blocks 5 * 32 = 160 to 191, at 256 bytes each offsets 0xA000 to 0xBFFF. Offset
// 0x40A000 lies 4 MiB above 0xA000 and uses the same bit.
TEST_F(Gating, ATableWordMakesThirtyTwoBlocksNonSecureInBothAliases) {
    set(FLASH_CTRL, 0x1);
    set(FLASH_BLK_IDX, 5);
    set(FLASH_BLK_LUT, 0xFFFFFFFF);
    EXPECT_EQ(get(FLASH_BLK_IDX), 5u) << "the index does not advance";
    EXPECT_EQ(get(FLASH_BLK_LUT), 0xFFFFFFFFu);
    cpu.readChecked("block 160, non-secure alias", data(kFlashNs + 0xA000, NON_SECURE), kFilled);
    cpu.readChecked("block 191, non-secure alias", data(kFlashNs + 0xBFFC, NON_SECURE), kFilled);
    cpu.readChecked("the upper 4 MiB use the same table", data(kFlashNs + 0x40A000, NON_SECURE), kFilled);
    cpu.readChecked("secure access, non-secure alias", data(kFlashNs + 0xA000), kFilled);
    EXPECT_EQ(secErrState(), 0u);
    // The reverse mismatch, a secure access through the secure alias to a non-secure block, aborts
    // but leaves no status bit and no pulse.
    cpu.readChecked("secure access, secure alias: refused silently", data(kFlashS + 0xA000), 0,
                    Tx_Result::ABORT);
    EXPECT_EQ(secErrState(), 0u);
    EXPECT_TRUE(bench.sent("SecureErrorIRQ").empty());
    cpu.readChecked("block 192 stays secure", data(kFlashNs + 0xC000, NON_SECURE), 0);
    EXPECT_EQ(secErrState(), 1u);
}

TEST_F(Gating, ANonSecureReadOfASecureBlockIsReportedOnce) {
    cpu.readChecked("reads zero", data(kFlashNs + 0x100, NON_SECURE), 0);
    EXPECT_EQ(secErrState(), 0x1u);
    EXPECT_EQ(bench.sent("SecureErrorIRQ"), kPulse);
    set(FLASH_CTRL, sc::X_CTRL_ERROR_RESPONSE);
    // The error response belongs to the flash set alone, so the SRAM read that follows still
    // returns zeros.
    cpu.readChecked("now aborts", data(kFlashNs + 0x100, NON_SECURE), 0, Tx_Result::ABORT);
    cpu.readChecked("SRAM, secure alias", data(0x30000000, NON_SECURE), 0);
    // Status bits accumulate: 0x1 from flash and 0x2 from SRAM.
    EXPECT_EQ(secErrState(), 0x3u);
    EXPECT_EQ(bench.sent("SecureErrorIRQ").size(), 3 * kPulse.size()) << "each violation decided again";
}

TEST_F(Gating, TheWatermarkBoundsTheNonSecureRange) {
    set(FLASH_CTRL, 0x2);
    set(FLASH_WMK_RBAR, 0);
    set(FLASH_WMK_RLAR, 0x0FFF);
    cpu.readChecked("inside", data(kFlashNs + 0xFFC, NON_SECURE), kFilled);
    cpu.readChecked("outside", data(kFlashNs + 0x1000, NON_SECURE), 0);
    set(FLASH_BLK_LUT, 0xFFFF0001);  // word 0: block 0 and blocks 16 to 31
    set(FLASH_CTRL, 0x3);
    // With both enabled, a block must be non-secure in the table and inside the watermark. Offset
    // 0x100 is block 1, whose bit is 0; offset 0x1000 is block 16, whose bit is 1 but which lies
    // past the limit 0x0FFF.
    cpu.readChecked("table bit 1 inside", data(kFlashNs, NON_SECURE), kFilled);
    cpu.readChecked("table bit 0 inside", data(kFlashNs + 0x100, NON_SECURE), 0);
    cpu.readChecked("table bit 1 outside", data(kFlashNs + 0x1000, NON_SECURE), 0);
    EXPECT_EQ(bench.sent("SecureErrorIRQ").size(), 3 * kPulse.size());
}

TEST_F(Gating, OnlyChangesRefreshAndTakeEffect) {
    // Attached after start-up, so refreshes made while starting are not counted.
    BusMapChanges changes(bench.dut.port("mem_gating_filter_in"));
    set(SRAM_BLK_LUT, 0x1);
    set(SRAM_BLK_LUT, 0x1);
    // A refresh follows a changed value, not a write: the second identical write adds none. It
    // comes even though the table is still off.
    EXPECT_EQ(changes.count, 1);
    set(sc::SRAM_SET + sc::X_WMK_RLAR, 0);
    EXPECT_EQ(changes.count, 2) << "0x1F differs from the reset value 0x1E";
    set(sc::SRAM_SET + sc::X_WMK_RLAR, 0x1F);
    set(SRAM_BLK_IDX, 3);
    EXPECT_EQ(changes.count, 2);
    cpu.readChecked("table off: secure", data(kSramNs, NON_SECURE), 0);
    set(SRAM_CTRL, 0x1);
    EXPECT_EQ(changes.count, 3);
    cpu.readChecked("table on", data(kSramNs, NON_SECURE), kFilled);
}

// The table keeps at least one word: a block size from 13 up is reported
// and replaced by 12 (one word of 4 MiB, blocks of 128 KiB).
TEST(GatingBlockSize, TooLargeIsReportedAndTheLargestUsed) {
    // 26 is below the parameter's own maximum of 49, so the block itself has to replace it. The
    // start is held back because the message comes while starting and the receiver must be bound
    // first.
    SecureCtrlBench bench(loom::Params{{"SRAM_BLOCK_CFG", "26"}}, false);
    std::vector<std::string> messages;
    struct Receiver {
        std::vector<std::string>* to;
        void message(const std::string& text, int) { to->push_back(text); }
    } receiver{&messages};
    loom::bindBehaviour<&Receiver::message>(bench.dut.drive().message, &receiver);
    bench.dut.start();
    EXPECT_EQ(messages,
              std::vector<std::string>{"top.secctrl: SRAM_BLOCK_CFG 26 is not supported, using 12"});
    EXPECT_EQ(bench.get(bench.tqb2Secure, SRAM_BLK_CFG), 12u);
    EXPECT_EQ(bench.get(bench.tqb2Secure, SRAM_BLK_MAX), 0u);
    EXPECT_EQ(bench.get(bench.tqb2Secure, FLASH_BLK_CFG), 3u);
    // With a single word the highest index is 0, so 1 is not taken.
    bench.set(bench.tqb2Secure, SRAM_BLK_IDX, 1);
    EXPECT_EQ(bench.get(bench.tqb2Secure, SRAM_BLK_IDX), 0u);
    bench.set(bench.tqb2Secure, SRAM_BLK_LUT, 0x1);
    bench.set(bench.tqb2Secure, SRAM_CTRL, 0x1);
    // Blocks are 0x20000 bytes, so 0x1FFFC is the last word of block 0 and the next address
    // belongs to block 1, whose bit is clear.
    bench.filter.readChecked("block 0", data(kSramNs + 0x1FFFC, NON_SECURE), kFilled);
    bench.filter.readChecked("block 1", data(kSramNs + 0x20000, NON_SECURE), 0);
}

}  // namespace
