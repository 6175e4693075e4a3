// The message handling unit from its factory under a scripted master, with
// probes on both interrupt lines: the set and clear registers and the line
// driven after each of their writes, the unit's absence on platform types 0
// and 1, the identification, the access rule, reset and the debug view.
#include <gtest/gtest.h>

#include <cstdint>

#include "peripherals/sysregs/tarnss_message_handling_unit.h"
#include "sysregs_bench.h"
#include "tests/peripherals/rig/signal_probe.h"
#include "tests/support/etfr_register.h"

namespace {

namespace nms = ZRK_TQB2_Tessel_Z44_UVO_NMS;
using loom::SignalState;
using qfx::Tx_Result;
using sysregs_test::access;

// Both lines are connected before the start so that the probes record the release sent by the
// power-on reset. The platform type has no default here, since the tests depend on it.
struct MhuBench : sysregs_test::RegisterBlockBench {
    explicit MhuBench(const char* platformType)
        : RegisterBlockBench(nms::create_TarnSS_MessageHandlingUnit_factory(),
                             {{"platform_type", platformType}}) {
        dut.port("intr_out[0]")->connectTo(&line[0].port());
        dut.port("intr_out[1]")->connectTo(&line[1].port());
        start();
    }
    periph_rig::SignalProbe line[2];
};

TEST(MessageHandlingUnit, SetAndClearDriveTheLineAfterEveryWrite) {
    MhuBench bench("2");
    for (const periph_rig::SignalProbe& line : bench.line) {
        ASSERT_EQ(line.changes.size(), 1u) << "the power-on reset releases both lines";
        EXPECT_EQ(line.level(), SignalState::Released);
    }
    // The release from the power-on reset is dropped so that the counts below cover the bus writes
    // alone.
    bench.line[0].changes.clear();
    bench.line[1].changes.clear();
    // Four message bits are kept for each CPU, so writing 0xFFFFFFFF leaves 0xF in the status
    // register.
    bench.cpu.writeChecked("CPU0INTR_SET all", access(0x004), 0xFFFFFFFF);
    bench.cpu.readChecked("CPU0INTR_STAT", access(0x000), 0xF);
    EXPECT_EQ(bench.line[0].level(), SignalState::Asserted);
    // Clearing removes the bits written as 1: 0xF & ~0x7 is 0x8. One message is still pending, so
    // the line stays asserted.
    bench.cpu.writeChecked("CPU0INTR_CLR 0x7", access(0x008), 0x7);
    EXPECT_EQ(bench.line[0].level(), SignalState::Asserted);
    bench.cpu.writeChecked("CPU0INTR_CLR the last", access(0x008), 0x8);
    bench.cpu.readChecked("CPU0INTR_STAT empty", access(0x000), 0x0);
    EXPECT_EQ(bench.line[0].level(), SignalState::Released);
    // Three writes give three changes, although the second one repeated the asserted level. The
    // probe records what is sent, not only transitions.
    EXPECT_EQ(bench.line[0].changes.size(), 3u);
    // Bit 4 of 0x12 lies outside the four message bits and is dropped, which leaves 0x2.
    bench.cpu.writeChecked("CPU1INTR_SET 0x12", access(0x014), 0x12);
    bench.cpu.readChecked("CPU1INTR_STAT", access(0x010), 0x2);
    // Writing 0 clears nothing, yet the line is driven again with its level, still asserted
    // because 0x2 is pending.
    bench.cpu.writeChecked("CPU1INTR_CLR 0", access(0x018), 0);
    ASSERT_EQ(bench.line[1].changes.size(), 2u) << "a write of 0 drives the line again";
    EXPECT_EQ(bench.line[1].level(), SignalState::Asserted);
    bench.cpu.readChecked("set registers read 0", access(0x014), 0);
    // The status register takes no data from the bus and a write to it does not drive the line, so
    // the count below stays at 2.
    bench.cpu.writeChecked("STAT ignores writes", access(0x010), 0);
    bench.cpu.readChecked("CPU1INTR_STAT kept", access(0x010), 0x2);
    EXPECT_EQ(bench.line[1].changes.size(), 2u);
}

TEST(MessageHandlingUnit, AbsentOnPlatformTypesZeroAndOne) {
    for (const char* platformType : {"0", "1"}) {
        MhuBench bench(platformType);
        // The write is accepted but has no effect: no message is stored and no line is driven.
        bench.cpu.writeChecked("CPU0INTR_SET", access(0x004), 0xF);
        bench.cpu.readChecked("CPU0INTR_STAT", access(0x000), 0);
        bench.cpu.readChecked("PIDR0", access(0xFE0), 0);
        // The list is empty from the start, so on these types even the power-on reset leaves the
        // lines alone.
        EXPECT_TRUE(bench.line[0].changes.empty()) << platformType;
        EXPECT_TRUE(bench.line[1].changes.empty()) << platformType;
    }
}

TEST(MessageHandlingUnit, IdentificationAndAccessRule) {
    // Types 2 and 3 share the PIDR2 value 0x0A; type 4 reads 0x1A.
    for (const auto& [platformType, pidr2] :
         {std::pair{"2", 0x0A}, std::pair{"3", 0x0A}, std::pair{"4", 0x1A}}) {
        MhuBench bench(platformType);
        bench.cpu.readChecked("PIDR2", access(0xFE8), pidr2);
    }
    MhuBench bench("2");
    bench.cpu.readChecked("PIDR4", access(0xFD0), 0x05);
    bench.cpu.readChecked("PIDR0", access(0xFE0), 0x56);
    bench.cpu.readChecked("byte at 0xFE4", access(0xFE4, 1), 0x78);
    // Narrow reads pick their bytes out of the 32-bit register. The word at 0xFE4 is 0x78, so its
    // lowest byte reads 0x78 and the next one 0.
    bench.cpu.readChecked("byte at 0xFE5", access(0xFE5, 1), 0);
    // This is the upper half of the word at 0xFE0, whose value 0x56 fits in the lower half. An
    // aligned halfword may be read, while a halfword write aborts.
    bench.cpu.readChecked("halfword at 0xFE2", access(0xFE2, 2), 0);
    bench.cpu.writeChecked("halfword write", access(0x004, 2), 1, Tx_Result::ABORT);
    bench.cpu.writeChecked("word write at 0x006", access(0x006), 1, Tx_Result::ABORT);
    // Both aborted writes touched the word at 0x004, the set register of CPU 0. Had one of them
    // gone through, its 1 would be pending here.
    bench.cpu.readChecked("nothing set", access(0x000), 0);
}

TEST(MessageHandlingUnit, ResetClearsPendingMessagesAndReleasesTheirLines) {
    MhuBench bench("2");
    bench.cpu.writeChecked("CPU0INTR_SET", access(0x004), 0x1);
    bench.cpu.writeChecked("CPU1INTR_SET", access(0x014), 0x4);
    // Level 0 is the power-on reset. It empties both status registers and also sends the released
    // level, so a receiver is not left with a stale interrupt.
    bench.dut.drive().reset(0);
    bench.cpu.readChecked("CPU0INTR_STAT", access(0x000), 0);
    bench.cpu.readChecked("CPU1INTR_STAT", access(0x010), 0);
    EXPECT_EQ(bench.line[0].level(), SignalState::Released);
    EXPECT_EQ(bench.line[1].level(), SignalState::Released);
}

// Debugger writes take the same path of effects as bus writes: setting a message drives the line,
// and the status register ignores what is written to it.
TEST(MessageHandlingUnit, TheDebuggerSeesSixRegistersWithTheirSideEffects) {
    MhuBench bench("2");
    periph_rig::DebugView view = bench.dut.debugView();
    EXPECT_EQ(view.registersIn("Default"),
              (std::vector<std::string>{"CPU0INTR_STAT: ", "CPU0INTR_SET: ", "CPU0INTR_CLR: ",
                                        "CPU1INTR_STAT: ", "CPU1INTR_SET: ", "CPU1INTR_CLR: "}));
    // 0x3 sets messages 0 and 1 for CPU 1; the status shows both and its line goes up without any
    // bus access.
    view.writeRegister("CPU1INTR_SET", 0x3);
    EXPECT_EQ(view.readRegister("CPU1INTR_STAT"), 0x3u);
    EXPECT_EQ(bench.line[1].level(), SignalState::Asserted);
    view.writeRegister("CPU1INTR_STAT", 0);
    EXPECT_EQ(view.readRegister("CPU1INTR_STAT"), 0x3u);
    EXPECT_EQ(zrk_test::extendedTargetFeatureRegisterName(view.target()), "ETFR");
}

}  // namespace
