// The CPU identity block from its factory under a scripted master: the
// master id of each access, the identification bytes by platform type, the
// access rule, the debugger's view with `debugger_master_id` and the
// parameters' 32-bit storage.
#include <gtest/gtest.h>

#include <cstdint>

#include "debug/core/qedi.h"
#include "framework/generated/child_debug_interface.h"
#include "peripherals/sysregs/tarnss_cpu_identity.h"
#include "sysregs_bench.h"

namespace {

namespace nms = ZRK_TQB2_Tessel_Z44_UVO_NMS;
using qfx::Tx_Result;
using sysregs_test::access;

// The default is platform type 2 because types 0 and 1 read the whole block as zero. This block
// has no outputs to probe, so the constructor can start it at once.
struct CpuIdentityBench : sysregs_test::RegisterBlockBench {
    explicit CpuIdentityBench(const loom::Params& params = {{"platform_type", "2"}})
        : RegisterBlockBench(nms::create_TarnSS_CPUIdentity_factory(), params) {
        start();
    }
};

// The master id comes with the access itself, so one bench can play several masters. The register
// keeps the id's low four bits: 0x23 & 0xF is 0x3.
TEST(CpuIdentity, EachMasterReadsItsOwnIdInTheLowFourBits) {
    CpuIdentityBench bench;
    bench.cpu.readChecked("id 0x23", access(0x000, 4, 0x23), 0x3);
    bench.cpu.readChecked("id 1", access(0x000, 4, 1), 0x1);
    bench.cpu.readChecked("byte at 0", access(0x000, 1, 0x2E), 0xE);
    // Byte 1 holds bits 8 to 15 of the word, which are zero, so the upper part of master id 0x2E
    // does not show up here.
    bench.cpu.readChecked("byte at 1", access(0x001, 1, 0x2E), 0x0);
    bench.cpu.readChecked("a debug bus access reads its own master id", access(0x000, 4, 0x7, true), 0x7);
    // An offset without a register reads 0 and the access still succeeds; it does not abort.
    bench.cpu.readChecked("no register", access(0x004, 4, 0x5), 0x0);
}

TEST(CpuIdentity, IdentificationFollowsThePlatformTypeAndIsAbsentOnZeroAndOne) {
    struct Case {
        const char* platformType;
        uint32_t pidr2;
        uint32_t identity;
    };
    // Type 4 differs from 2 and 5 in PIDR2 alone, 0x1A against 0x0A. The identity column is what
    // master 0x13 reads, 0x13 & 0xF = 0x3.
    const Case cases[] = {{"0", 0, 0}, {"1", 0, 0}, {"2", 0x0A, 0x3}, {"4", 0x1A, 0x3}, {"5", 0x0A, 0x3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.platformType);
        CpuIdentityBench bench(loom::Params{{"platform_type", c.platformType}});
        // A nonzero identity can stand for "present" because the master id used below has nonzero
        // low bits; with an id such as 0x10 this test would take a present block for an absent
        // one.
        const bool present = c.identity != 0;
        bench.cpu.readChecked("CPU_IDENTITY", access(0x000, 4, 0x13), c.identity);
        bench.cpu.readChecked("PIDR4", access(0xFD0), present ? 0x05 : 0);
        bench.cpu.readChecked("PIDR0", access(0xFE0), present ? 0x55 : 0);
        bench.cpu.readChecked("PIDR1", access(0xFE4), present ? 0x78 : 0);
        bench.cpu.readChecked("PIDR2", access(0xFE8), c.pidr2);
        bench.cpu.readChecked("PIDR3", access(0xFEC), 0);
        bench.cpu.readChecked("CIDR3", access(0xFFC), present ? 0xB1 : 0);
    }
}

TEST(CpuIdentity, WordWritesChangeNothingAndOtherAccessesAbort) {
    CpuIdentityBench bench;
    // A word write to the read-only register is accepted on the bus and its data dropped, unlike
    // the writes below, which abort.
    bench.cpu.writeChecked("word write", access(0x000), 0xFFFFFFFF);
    bench.cpu.readChecked("unchanged", access(0x000, 4, 0x21), 0x1);
    bench.cpu.writeChecked("byte write", access(0x000, 1), 0xFF, Tx_Result::ABORT);
    // The size is right but 0x002 is no multiple of 4, so alignment alone causes the abort.
    bench.cpu.writeChecked("misaligned word write", access(0x002), 0, Tx_Result::ABORT);
    bench.cpu.readChecked("8-byte read", access(0x000, 8), 0, Tx_Result::ABORT);
    // Halfword reads need an even address; 0xFE1 is odd.
    bench.cpu.readChecked("misaligned halfword read", access(0xFE1, 2), 0, Tx_Result::ABORT);
}

TEST(CpuIdentity, TheDebuggerReadsWithDebuggerMasterId) {
    struct Case {
        const char* platformType;
        const char* debuggerMasterId;  // null: the default
        uint64_t expected;
    };
    // The debugger has no bus master id, so the parameter supplies it and the same four-bit cut
    // applies: the default 0xFFFFFFFF gives 0xF and 0x11 gives 0x1. On type 1 the register reads 0
    // whatever the parameter holds.
    const Case cases[] = {{"2", nullptr, 0xF}, {"2", "0", 0x0}, {"2", "0x11", 0x1}, {"1", nullptr, 0x0}};
    for (const Case& c : cases) {
        loom::Params params{{"platform_type", c.platformType}};
        // A null entry leaves the parameter out of the map, so the block falls back on its own
        // default.
        if (c.debuggerMasterId) params["debugger_master_id"] = c.debuggerMasterId;
        CpuIdentityBench bench(params);
        periph_rig::DebugView view = bench.dut.debugView();
        EXPECT_EQ(view.readRegister("CPU_IDENTITY"), c.expected) << c.platformType;
        // The value 0x5 matches none of the expected results, so a write that took effect would be
        // noticed.
        view.writeRegister("CPU_IDENTITY", 0x5);
        EXPECT_EQ(view.readRegister("CPU_IDENTITY"), c.expected) << "a debugger write changes nothing";
    }
}

TEST(CpuIdentity, ParametersAreKeptIn32BitsAndReadBackWithTheirSign) {
    CpuIdentityBench bench;
    periph_rig::DebugView view = bench.dut.debugView();
    EXPECT_EQ(view.readParameter("debugger_master_id"), -1) << "0xFFFFFFFF widened with its sign";
    // 0x80000000 lies within the maximum of 0xFFFFFFFF and is accepted, but bit 31 is the sign of
    // the 32-bit store, so reading it back fills the upper half with ones.
    EXPECT_EQ(view.writeParameter("debugger_master_id", 0x80000000), quorix::QEDI_RET_OK);
    EXPECT_EQ(static_cast<uint64_t>(view.readParameter("debugger_master_id")), 0xFFFFFFFF80000000u);
    // The new id takes effect at once, without a reset: the low four bits of 0x80000000 are 0.
    EXPECT_EQ(view.readRegister("CPU_IDENTITY"), 0x0u);
    // 0x123456789 needs 33 bits and is refused, not truncated; the next line shows that the
    // earlier value survives.
    EXPECT_EQ(view.writeParameter("debugger_master_id", 0x123456789), quorix::QEDI_RET_BAD_VALUE);
    EXPECT_EQ(static_cast<uint64_t>(view.readParameter("debugger_master_id")), 0xFFFFFFFF80000000u);
    // The highest platform type of this block is 5, so 6 is refused and the type stays 2.
    EXPECT_EQ(view.writeParameter("platform_type", 6), quorix::QEDI_RET_BAD_VALUE);
    EXPECT_EQ(view.readParameter("platform_type"), 2);
}

TEST(CpuIdentity, TheChildLookupFindsTheBusSlaveByItsExactName) {
    CpuIdentityBench bench;
    const std::string prefix = bench.dut.component().getName() + ".";
    EXPECT_NE(nms::find_subcomponent_debug_interface(prefix + "busslave", bench.dut.debugMap()), nullptr);
    // One letter short must find nothing, which rules out a lookup that accepts the beginning of a
    // name.
    EXPECT_EQ(nms::find_subcomponent_debug_interface(prefix + "busslav", bench.dut.debugMap()), nullptr);
}

}  // namespace
