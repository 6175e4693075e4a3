// The memory protection controller's register block under a scripted
// master and a debugger, without data traffic: the write rules, the table
// index, the interrupt registers, the identification and the access checks.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "mpc_bench.h"

namespace {

using loom::SignalState;
using namespace security_test;

// Checks the register block by writing a register and reading the effect back, with the recorded
// changes of the interrupt line as a second witness. The fixture gives each test a new bench, so
// every case starts from the reset values, such as CTRL at 0x100. Plain accesses use set and get;
// the access checks go through the scripted master, which can also expect a refusal. Later
// expectations build on the state that earlier steps left.
struct MpcRegisters : ::testing::Test {
    MpcBench bench;
};

// All ones read back as 0x1D0, bits 4, 6, 7 and 8, so the other bits are dropped. Bit 7 is the
// acknowledge and follows bit 6: 0x40 reads back as 0xC0, while 0x80 alone leaves 0.
TEST_F(MpcRegisters, CtrlKeepsItsWritableBitsAndAcknowledgesTheGatingRequest) {
    EXPECT_EQ(bench.get(mpc::CTRL), 0x100u);
    bench.set(mpc::CTRL, 0xFFFFFFFF);
    EXPECT_EQ(bench.get(mpc::CTRL), 0x1D0u);
    bench.set(mpc::CTRL, 0x40);
    EXPECT_EQ(bench.get(mpc::CTRL), 0xC0u);
    bench.set(mpc::CTRL, 0x80);
    EXPECT_EQ(bench.get(mpc::CTRL), 0u) << "the acknowledge is not writable";
}

TEST_F(MpcRegisters, GeometryRegistersReadTheParametersAndIgnoreWrites) {
    bench.set(mpc::BLK_MAX, 7);
    bench.set(mpc::BLK_CFG, 7);
    EXPECT_EQ(bench.get(mpc::BLK_MAX), 0xFFFFu);
    EXPECT_EQ(bench.get(mpc::BLK_CFG), 3u);
}

TEST_F(MpcRegisters, AnIndexBeyondBlkMaxIsIgnored) {
    bench.set(mpc::BLK_IDX, 0x1234);
    // The index is dropped whole, neither clamped to 0xFFFF nor cut to 16 bits, which would give
    // 0.
    bench.set(mpc::BLK_IDX, 0x10000);
    EXPECT_EQ(bench.get(mpc::BLK_IDX), 0x1234u);
    bench.set(mpc::BLK_IDX, 0xFFFF);
    EXPECT_EQ(bench.get(mpc::BLK_IDX), 0xFFFFu);
}

TEST_F(MpcRegisters, AutoIncrementStopsAtBlkMax) {
    bench.set(mpc::BLK_IDX, 0xFFFE);
    // Auto-increment is on after reset through CTRL bit 8. The write with k = 0 fills word 0xFFFE
    // and moves the index to 0xFFFF; k = 1 to 64 then all land there, so 0x140 remains and nothing
    // wraps to word 0.
    for (uint32_t k = 0; k < 65; ++k) bench.set(mpc::BLK_LUT, 0x100 + k);
    EXPECT_EQ(bench.get(mpc::BLK_IDX), 0xFFFFu);
    EXPECT_EQ(bench.get(mpc::BLK_LUT), 0x100u + 64) << "the last word took the last 64 writes";
    bench.set(mpc::BLK_IDX, 0xFFFE);
    EXPECT_EQ(bench.get(mpc::BLK_LUT), 0x100u);
    EXPECT_EQ(bench.get(mpc::BLK_IDX), 0xFFFFu) << "a read advances too";
    bench.set(mpc::CTRL, 0);
    bench.set(mpc::BLK_IDX, 3);
    bench.set(mpc::BLK_LUT, 0xAB);
    EXPECT_EQ(bench.get(mpc::BLK_LUT), 0xABu);
    EXPECT_EQ(bench.get(mpc::BLK_IDX), 3u) << "without auto-increment the index stays";
}

TEST_F(MpcRegisters, TheInterruptIsSetOnlyWhenEnabledAndClearedAlways) {
    bench.set(mpc::INT_SET, 1);
    EXPECT_EQ(bench.get(mpc::INT_STAT), 0u);
    EXPECT_TRUE(bench.irq.changes.empty());
    bench.set(mpc::INT_CLEAR, 1);
    ASSERT_EQ(bench.irq.changes.size(), 1u);
    EXPECT_EQ(bench.irq.changes[0].second, SignalState::Released) << "cleared even when not pending";
    bench.set(mpc::INT_EN, 0xFFFFFFFF);
    EXPECT_EQ(bench.get(mpc::INT_EN), 1u);
    bench.set(mpc::INT_SET, 2);
    EXPECT_EQ(bench.get(mpc::INT_STAT), 0u) << "only bit 0 sets";
    bench.set(mpc::INT_SET, 1);
    EXPECT_EQ(bench.get(mpc::INT_STAT), 1u);
    EXPECT_EQ(bench.irq.value(), SignalState::Asserted);
    bench.set(mpc::INT_CLEAR, 0xFFFFFFFE);
    EXPECT_EQ(bench.get(mpc::INT_STAT), 1u) << "only bit 0 clears";
    // Reset clears INT_EN but neither the pending bit nor the line, so INT_CLEAR must still be
    // written afterwards; it works with the enable at 0.
    bench.dut.drive().reset(0);
    EXPECT_EQ(bench.get(mpc::INT_STAT), 1u) << "reset keeps the pending interrupt";
    EXPECT_EQ(bench.irq.value(), SignalState::Asserted);
    EXPECT_EQ(bench.get(mpc::INT_EN), 0u);
    bench.set(mpc::INT_CLEAR, 1);
    EXPECT_EQ(bench.get(mpc::INT_STAT), 0u);
    EXPECT_EQ(bench.irq.value(), SignalState::Released);
}

TEST_F(MpcRegisters, IdentificationWithoutPidr3) {
    struct Id {
        uint32_t offset;
        uint32_t value;
    };
    for (const Id& id : {Id{0xFD0, 0x05}, Id{0xFD4, 0}, Id{0xFE0, 0x60}, Id{0xFE4, 0x78}, Id{0xFE8, 0x0A},
                         Id{0xFEC, 0}, Id{0xFF0, 0x0D}, Id{0xFF4, 0xF0}, Id{0xFF8, 0x05}, Id{0xFFC, 0xB1}}) {
        EXPECT_EQ(bench.get(id.offset), id.value) << std::hex << id.offset;
    }
    EXPECT_EQ(bench.get(0x40), 0u);
    EXPECT_EQ(bench.get(mpc::INT_CLEAR), 0u) << "write-only";
}

TEST_F(MpcRegisters, AccessChecks) {
    using qfx::Tx_Result;
    periph_rig::ScriptedMaster& cfg = bench.config;
    cfg.readChecked("non-secure privileged read", reg(mpc::CTRL, 4, NON_SECURE), 0x100);
    cfg.readChecked("unprivileged read", {mpc::CTRL, 4}, 0, Tx_Result::ABORT);
    cfg.readChecked("8-byte beat", reg(mpc::CTRL, 8), 0, Tx_Result::ABORT);
    cfg.writeChecked("non-secure write", reg(mpc::CTRL, 4, NON_SECURE), 0x10, Tx_Result::ABORT);
    cfg.writeChecked("unprivileged write", {mpc::CTRL, 4}, 0x10, Tx_Result::ABORT);
    cfg.writeChecked("8-byte write", reg(mpc::CTRL, 8), 0x10, Tx_Result::ABORT);
    EXPECT_EQ(bench.get(mpc::CTRL), 0x100u) << "refused writes change nothing";
    // The debug flag does not replace the privilege check: the same write is refused unprivileged
    // and accepted privileged.
    cfg.writeChecked("debugger's bus write, unprivileged", {mpc::CTRL, 4, 1, DEBUG}, 0x10, Tx_Result::ABORT);
    cfg.writeChecked("debugger's bus write, privileged", reg(mpc::CTRL, 4, DEBUG), 0x10);
    EXPECT_EQ(bench.get(mpc::CTRL), 0x10u);
}

TEST_F(MpcRegisters, NarrowAccessesStayInsideTheirBytes) {
    bench.set(mpc::BLK_IDX, 0x1234);
    periph_rig::ScriptedMaster& cfg = bench.config;
    cfg.readChecked("byte 1", reg(mpc::BLK_IDX + 1, 1), 0x12);
    // Only byte 3 of the index lies in this access, and it is 0; the second byte is not taken from
    // the next register.
    cfg.readChecked("half at offset 3 stops at the register's end", reg(mpc::BLK_IDX + 3, 2), 0);
    // A one-byte write takes its byte alone, zero-extended.
    cfg.writeChecked("one-byte write", reg(mpc::BLK_IDX, 1), 0x77);
    // The byte replaces the whole register: 0x1234 becomes 0x77, not 0x1277.
    EXPECT_EQ(bench.get(mpc::BLK_IDX), 0x77u);
    // The data is not shifted by the offset. Moved to bits 31:16 it would be 0x330000, beyond
    // BLK_MAX, and the index would stay 0x77.
    cfg.writeChecked("half write at offset 2 goes to the register", reg(mpc::BLK_IDX + 2, 2), 0x0033);
    EXPECT_EQ(bench.get(mpc::BLK_IDX), 0x33u);
}

}  // namespace
