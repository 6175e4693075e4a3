// The memory protection controller deciding data accesses from its table,
// with a memory behind it: secure and non-secure blocks, the refusal
// response, the recorded violation, the attribution label, debug accesses,
// route drops, the gating request answered with abort, and the covered size
// of the largest geometries.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "mpc_bench.h"
#include "peripherals/security/remap_attributes.h"

namespace {

using loom::SignalState;
using qfx::Tx_Result;
using namespace security_test;

// Programs the table and control registers, sends data accesses through the controller to a
// prefilled memory, and compares the data, the info registers and the interrupt line's history.
// One table word holds 32 blocks, a bit each: a set bit admits non-secure accesses and refuses
// secure ones, a clear bit does the reverse. A refused read gives zeros and a refused write is
// lost, or both abort under CTRL_ERROR_RESPONSE. The helper data() describes a secure four-byte
// access by master 0 unless told otherwise. Tests that need other parameters build their own
// bench, as these are given at construction.
periph_rig::Access data(uint64_t address, uint32_t flags = 0, uint32_t masterId = 0, uint32_t size = 4) {
    return {address, size, 1, flags, masterId};
}

struct MpcGating : ::testing::Test {
    MpcBench bench;
    periph_rig::ScriptedMaster& cpu = bench.data;
};

TEST_F(MpcGating, AfterResetEveryBlockIsSecure) {
    cpu.readChecked("secure read", data(0x100), kFilled);
    cpu.writeChecked("secure write", data(0x100), 0x11223344);
    cpu.readChecked("non-secure read answers zeros", data(0x100, NON_SECURE), 0);
    // Uses 0x104 so that the value written at 0x100 stays intact for the last check, which also
    // proves that the aborted write changed nothing.
    cpu.writeChecked("non-secure write is ignored", data(0x104, NON_SECURE), 0x99);
    cpu.readChecked("memory unchanged", data(0x104), kFilled);
    bench.set(mpc::CTRL, mpc::CTRL_ERROR_RESPONSE);
    cpu.readChecked("non-secure read aborts", data(0x100, NON_SECURE), 0, Tx_Result::ABORT);
    cpu.writeChecked("non-secure write aborts", data(0x100, NON_SECURE), 0x99, Tx_Result::ABORT);
    cpu.readChecked("secure still passes", data(0x100), 0x11223344);
}

TEST_F(MpcGating, ANonSecureBlockRefusesSecureAccessesTheSameWay) {
    // Default geometry: blocks of 256 bytes; word 0 bit 1 is 0x100..0x1FF.
    bench.setWord(0, 0x2);
    cpu.readChecked("non-secure read passes", data(0x100, NON_SECURE), kFilled);
    // 0x180 / 256 is still block 1, refused like 0x100; 0x200 is block 2, whose bit is clear.
    cpu.readChecked("secure read answers zeros", data(0x180), 0);
    cpu.readChecked("the next block stays secure", data(0x200), kFilled);
    bench.set(mpc::CTRL, mpc::CTRL_ERROR_RESPONSE);
    cpu.writeChecked("secure write aborts", data(0x100), 1, Tx_Result::ABORT);
}

TEST_F(MpcGating, TheFirstViolationIsRecordedUntilCleared) {
    bench.set(mpc::INT_EN, 1);
    cpu.writeChecked("violation by master 5", data(0x2344, NON_SECURE, 5), 0x1);
    EXPECT_EQ(bench.get(mpc::INT_STAT), 1u);
    EXPECT_EQ(bench.irq.value(), SignalState::Asserted);
    EXPECT_EQ(bench.get(mpc::INT_INFO1), 0x2344u);
    // The low 16 bits hold the master, 5, and bit 16 marks the access as non-secure.
    EXPECT_EQ(bench.get(mpc::INT_INFO2), 0x00010005u);
    cpu.readChecked("second violation, same page", data(0x2348, NON_SECURE, 6), 0);
    cpu.readChecked("third violation, other page", data(0x8000, NON_SECURE, 7), 0);
    EXPECT_EQ(bench.get(mpc::INT_INFO1), 0x2344u);
    EXPECT_EQ(bench.get(mpc::INT_INFO2), 0x00010005u);
    EXPECT_EQ(bench.irq.changes.size(), 1u);
    // Drives the line Released and lets the next violation be captured.
    bench.set(mpc::INT_CLEAR, 1);
    // The violating route was not kept: the page is decided, and reported, again.
    bench.setWord(0x1, 0xFFFFFFFF);
    cpu.readChecked("secure access to a non-secure block", data(0x2348, 0, 0x12345), 0);
    EXPECT_EQ(bench.get(mpc::INT_INFO1), 0x2348u);
    // Master 0x12345 is cut to its low 16 bits, 0x2345. Bit 16 is clear for the secure access and
    // bit 17 is set because the block, in word 1, is now non-secure.
    EXPECT_EQ(bench.get(mpc::INT_INFO2), 0x00022345u);
    // Asserted, released by the clear, asserted again.
    EXPECT_EQ(bench.irq.changes.size(), 3u);
}

TEST_F(MpcGating, NothingIsRecordedWhileTheInterruptIsDisabled) {
    cpu.writeChecked("violation", data(0x2344, NON_SECURE, 5), 0x1);
    EXPECT_EQ(bench.get(mpc::INT_STAT), 0u);
    EXPECT_EQ(bench.get(mpc::INT_INFO1), 0u);
    EXPECT_TRUE(bench.irq.changes.empty());
}

TEST_F(MpcGating, ASecureLabelRefusesANonSecureAccessWithoutReport) {
    bench.set(mpc::INT_EN, 1);
    // Opens the first 32 blocks to non-secure accesses, so the label is the one reason left to
    // refuse the read.
    bench.setWord(0, 0xFFFFFFFF);
    periph_rig::Access labelled = data(0x100, NON_SECURE);
    labelled.userFlags = loom::periph::LABEL_SECURE;
    cpu.readChecked("labelled read answers zeros", labelled, 0);
    bench.set(mpc::CTRL, mpc::CTRL_ERROR_RESPONSE);
    cpu.readChecked("labelled read aborts", labelled, 0, Tx_Result::ABORT);
    EXPECT_EQ(bench.get(mpc::INT_STAT), 0u);
    labelled.flags = 0;
    labelled.userFlags = loom::periph::LABEL_SECURE;
    // For a secure access the label has no say: the non-secure block refuses it, and that refusal
    // is reported, unlike the one above.
    cpu.readChecked("a secure access is gated by its block", labelled, 0, Tx_Result::ABORT);
    EXPECT_EQ(bench.get(mpc::INT_STAT), 1u);
}

TEST_F(MpcGating, DebugAccessesPassWhateverTheTable) {
    // Makes a refusal visible as an abort, which the debug accesses must not get.
    bench.set(mpc::CTRL, mpc::CTRL_ERROR_RESPONSE);
    cpu.readChecked("non-secure debug read of a secure block", data(0x100, NON_SECURE | DEBUG), kFilled);
    cpu.writeChecked("non-secure debug write", data(0x100, NON_SECURE | DEBUG), 0x77);
    cpu.readChecked("written", data(0x100), 0x77);
}

TEST_F(MpcGating, ConfigurationChangesDropEveryRoute) {
    BusMapChanges changes(bench.dut.port("qfxbus_s"));
    bench.set(mpc::INT_EN, 1);
    bench.set(mpc::BLK_IDX, 2);
    EXPECT_EQ(changes.count, 0) << "INT_EN and BLK_IDX decide nothing";
    // The word is already 0 after reset, yet writing it still counts: a drop follows the write,
    // not a change of value.
    bench.set(mpc::BLK_LUT, 0);
    bench.set(mpc::CTRL, 0);
    EXPECT_EQ(changes.count, 2);
    ZRK_TQB2_Tessel_Z44_UVO_NMS::Value_64_45 invalidate;
    invalidate.connectTo(bench.dut.port("idau_invalidate_region"));
    invalidate.connector.setValue(0x1234);
    EXPECT_EQ(changes.count, 3);
}

TEST_F(MpcGating, TheGatingRequestWithBusErrorResponseAborts) {
    // While the gating request is set, even a secure access to a secure block aborts with this
    // parameter.
    MpcBench abortBench(loom::Params{{"GATE_RESP", "1"}});
    abortBench.set(mpc::CTRL, mpc::CTRL_GATING_REQUEST);
    abortBench.data.readChecked("held data access aborts", data(0x100), 0, Tx_Result::ABORT);
    abortBench.data.readChecked("debug access passes", data(0x100, DEBUG), kFilled);
    abortBench.set(mpc::CTRL, 0);
    abortBench.data.readChecked("released", data(0x100), kFilled);
}

// BLK_CFG 6 and BLK_MAX 0xFFFF cover 2^32 bytes: 65536 words of 64 KiB,
// no reduction, so an access at 0xFFFFFF00 is decided by word 0xFFFF.
TEST(MpcCoveredSize, TheWholeSpaceWithTheLastWordInTheTable) {
    MpcBench bench(loom::Params{{"BLK_CFG", "6"}});
    bench.set(mpc::INT_EN, 1);
    // 0xFFFFFF00 lies in word 0xFFFF at offset 0xFF00; with blocks of 64 KiB / 32 = 2 KiB that is
    // block 31, so bit 31 decides. The read's own result is not checked, INT_STAT shows the
    // verdict.
    bench.setWord(0xFFFF, 0x80000000);
    std::vector<uint8_t> bytes;
    bench.data.read(data(0xFFFFFF00, NON_SECURE), bytes);
    EXPECT_EQ(bench.get(mpc::INT_STAT), 0u) << "word 0xFFFF bit 31 lets it pass";
    bench.setWord(0xFFFF, 0x7FFFFFFF);
    bench.data.readChecked("now refused", data(0xFFFFFF00, NON_SECURE), 0);
    EXPECT_EQ(bench.get(mpc::INT_STAT), 1u);
    EXPECT_EQ(bench.get(mpc::INT_INFO1), 0xFFFFFF00u);
    // Word 0 is still 0 and refuses. Had the address been looked up in the last word, the set bit
    // 0 of 0x7FFFFFFF would have let it pass.
    bench.data.readChecked("word 0 decides the bottom, unreduced", data(0x100, NON_SECURE), 0);
}

// BLK_CFG 15 and BLK_MAX 0x7FFFFFF: the table holds the 128 words that
// 32-bit addresses reach; indexes beyond them read 0 and take no write.
TEST(MpcCoveredSize, IndexesBeyondTheReachableWordsAreInert) {
    MpcBench bench({{"BLK_CFG", "15"}, {"BLK_MAX", "0x7FFFFFF"}});
    EXPECT_EQ(bench.get(mpc::BLK_MAX), 0x7FFFFFFu);
    // The write is lost but the index still advances to 201, so it must be set back to 200 before
    // reading.
    bench.setWord(200, 0xFFFFFFFF);
    EXPECT_EQ(bench.get(mpc::BLK_IDX), 201u) << "the index keeps its own rule";
    bench.set(mpc::BLK_IDX, 200);
    EXPECT_EQ(bench.get(mpc::BLK_LUT), 0u);
    bench.set(mpc::INT_EN, 1);
    // Blocks are 1 MiB here and a word spans 32 MiB; bit 31 of word 127 covers 0xFFF00000 to
    // 0xFFFFFFFF.
    bench.setWord(127, 0x80000000);
    std::vector<uint8_t> bytes;
    // A single byte, because four bytes from the last address would run past 32 bits.
    bench.data.read(data(0xFFFFFFFF, NON_SECURE, 0, 1), bytes);
    EXPECT_EQ(bench.get(mpc::INT_STAT), 0u) << "word 127 bit 31 lets it pass";
    bench.setWord(127, 0);
    bench.data.readChecked("now refused", data(0xFFFFFFFF, NON_SECURE, 0, 1), 0);
    EXPECT_EQ(bench.get(mpc::INT_STAT), 1u);
}

// With DISABLE_GATING every data access passes; the registers still work.
TEST(MpcDisabled, EveryDataAccessPasses) {
    MpcBench bench({{"DISABLE_GATING", "true"}, {"GATE_RESP", "1"}});
    bench.set(mpc::INT_EN, 1);
    bench.set(mpc::CTRL, mpc::CTRL_ERROR_RESPONSE | mpc::CTRL_GATING_REQUEST);
    EXPECT_EQ(bench.get(mpc::CTRL), 0xD0u);
    // With gating active this write would be refused twice over, by the secure block and by the
    // gating request; here it lands and is not reported.
    bench.data.writeChecked("non-secure write to a secure block", data(0x100, NON_SECURE), 0x42);
    bench.data.readChecked("read back", data(0x100, NON_SECURE), 0x42);
    EXPECT_EQ(bench.get(mpc::INT_STAT), 0u);
}

}  // namespace
