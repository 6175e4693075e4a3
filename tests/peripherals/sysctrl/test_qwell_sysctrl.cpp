// The system control block from its factory under a scripted master, with
// probes on its outputs and drivers on its reset inputs; it needs no clock,
// so no simulation runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/protocol/signal_protocols.h"
#include "peripherals/catalog/catalog_factories.h"
#include "peripherals/sysctrl/qwell_sysctrl.h"
#include "tests/peripherals/rig/component_under_test.h"
#include "tests/peripherals/rig/debug_view.h"
#include "tests/peripherals/rig/input_driver.h"
#include "tests/peripherals/rig/scripted_master.h"
#include "tests/peripherals/rig/signal_probe.h"
#include "tests/support/fake_scheduler.h"

namespace {

namespace nms = ZRK_TQB2_Tessel_Z44_UVO_NMS;
using loom::SignalState;
using Levels = std::vector<SignalState>;

// Checks which accesses change the control registers and what level each control write puts on its
// output. The fixture binds a probe to each output, then configures and starts the block. Writes
// and reads go through the scripted master or a debugger, while drivers set the reset inputs.
// Control writes show up in the probes; asserted inputs show up as bits in RESET.
enum SysCtrlOffset : uint64_t {
    MEM_CTRL = 0x000,
    PMU_CTRL = 0x004,
    SYS_CTRL = 0x008,
    EMICTRL = 0x00C,
    RESET = 0x010
};

constexpr SignalState kAsserted = SignalState::Asserted;
constexpr SignalState kReleased = SignalState::Released;
constexpr qfx::Tx_Result kRefused = qfx::Tx_Result::ABORT;

// Keeps only the level of each recorded change, in order and with repeats, so a test can compare
// whole drive sequences.
Levels levelsOf(const periph_rig::SignalProbe& probe) {
    Levels levels;
    for (const auto& change : probe.changes) levels.push_back(change.second);
    return levels;
}

// Member order matters: the drivers and the master take ports from dut, so dut is built before
// them. The outputs are connected before start, so a level driven during start would be recorded
// as well.
class SysCtrl : public ::testing::Test {
protected:
    SysCtrl() {
        periph_rig::installRigAdapterMaker();
        dut.port("remap_out")->connectTo(&remap.port());
        dut.port("pmue_out")->connectTo(&pmue.port());
        dut.port("lockupreset_out")->connectTo(&lockupReset.port());
        dut.configure();
        dut.start();
    }

    void write(const char* step, uint64_t offset, uint32_t value, uint32_t size = 4) {
        cpu.writeChecked(step, {offset, size}, value);
    }
    void expect(const char* step, uint64_t offset, uint32_t value, uint32_t size = 4) {
        cpu.readChecked(step, {offset, size}, value);
    }

    zrk_test::FakeScheduler scheduler;
    periph_rig::ComponentUnderTest dut{
        nms::new_QWELL_SysCtrl_ComponentFactory(), "top:sysctrl", {}, zrk_test::FakeScheduler::context()};
    periph_rig::SignalProbe remap, pmue, lockupReset;
    periph_rig::InputDriver<nms::Signal_45> sysreset{dut.port("sysreset")};
    periph_rig::InputDriver<nms::Signal_45> wdogreset{dut.port("wdogreset")};
    periph_rig::InputDriver<nms::Signal_45> lockup{dut.port("lockup")};
    periph_rig::ScriptedMaster cpu{"top:cpu", dut.port("qfxbus")};
};

TEST_F(SysCtrl, InitLoadsMemCtrl1AndResetClearsItWithoutDriving) {
    // The fixture's start has already gone through init and reset, so the 1 that init loads is
    // gone. Neither step drives remap_out, though a bus write of the same values would.
    expect("after init and reset", MEM_CTRL, 0);
    dut.drive().init();
    expect("after init", MEM_CTRL, 1);
    dut.drive().reset(0);
    expect("after reset", MEM_CTRL, 0);
    EXPECT_TRUE(remap.changes.empty());
}

TEST_F(SysCtrl, ControlWritesKeepTheWordAndDriveTheirOutputEveryTime) {
    // The level follows the whole word, not bit 0: 0x100 asserts remap_out, and 2 asserts
    // pmue_out.
    write("MEM_CTRL 0x100", MEM_CTRL, 0x100);
    expect("MEM_CTRL", MEM_CTRL, 0x100);
    write("MEM_CTRL 0", MEM_CTRL, 0);
    write("PMU_CTRL 0xFFFFFFFF", PMU_CTRL, 0xFFFFFFFF);
    write("PMU_CTRL again", PMU_CTRL, 2);
    write("SYS_CTRL 1", SYS_CTRL, 1);
    write("EMICTRL", EMICTRL, 0xCAFE);
    expect("PMU_CTRL", PMU_CTRL, 2);
    expect("EMICTRL", EMICTRL, 0xCAFE);
    EXPECT_EQ(levelsOf(remap), (Levels{kAsserted, kReleased}));
    // The second PMU_CTRL write drives Asserted again without a change of level, hence two
    // entries.
    EXPECT_EQ(levelsOf(pmue), (Levels{kAsserted, kAsserted}));
    EXPECT_EQ(levelsOf(lockupReset), (Levels{kAsserted}));
}

TEST_F(SysCtrl, ResetInputsSetBitsThatOnesClear) {
    // Ones written to RESET clear bits and cannot set them.
    write("writing ones to a clear RESET", RESET, 0x7);
    expect("still 0", RESET, 0);
    wdogreset.drive(kAsserted);
    expect("wdogreset", RESET, 0x2);
    sysreset.drive(kAsserted);
    expect("and sysreset", RESET, 0x3);
    // Only an asserted level sets a bit, which then stays until a one is written to it. Clearing
    // 0x2 from 0x3 leaves 0x1, and lockup adds 0x4 to give 0x5.
    sysreset.drive(kReleased);
    wdogreset.drive(kReleased);
    lockup.drive(kReleased);
    expect("releases change nothing", RESET, 0x3);
    write("clear bit 1", RESET, 0x2);
    expect("bit 0 stays", RESET, 0x1);
    lockup.drive(kAsserted);
    expect("lockup", RESET, 0x5);
    write("all ones", RESET, 0xFFFFFFFF);
    expect("cleared", RESET, 0);
}

TEST_F(SysCtrl, IdentificationAndUnmappedOffsets) {
    const struct {
        uint64_t offset;
        uint32_t value;
    } reads[] = {{0xFD0, 0x05}, {0xFD4, 0},    {0xFE0, 0x26}, {0xFE4, 0x78}, {0xFE8, 0x1A}, {0xFEC, 0},
                 {0xFF0, 0x0D}, {0xFF4, 0xF0}, {0xFF8, 0x05}, {0xFFC, 0xB1}, {0x014, 0},    {0xFCC, 0}};
    // The step name carries the offset in decimal, 0xFD0 as 4048, so a failure tells which row it
    // came from. The last two rows are unmapped offsets, which read as 0 with a normal response.
    for (const auto& read : reads)
        expect(("offset " + std::to_string(read.offset)).c_str(), read.offset, read.value);
    write("identification write", 0xFE0, 0x55);
    expect("identification kept", 0xFE0, 0x26);
}

TEST_F(SysCtrl, NarrowAccessesFollowTheLaneRules) {
    // From offset 0 up the bytes are 0x78, 0x56, 0x34 and 0x12, which gives the narrow reads
    // below.
    write("MEM_CTRL", MEM_CTRL, 0x12345678);
    expect("byte at 0x001 is bits 15:8", 0x001, 0x56, 1);
    expect("halfword at 0x002", 0x002, 0x1234, 2);
    cpu.readChecked("halfword at 0x003", {0x003, 2}, 0, kRefused);
    cpu.readChecked("8-byte read", {0x000, 8}, 0, kRefused);
    // A halfword read at this offset is served, yet a halfword write is refused.
    cpu.writeChecked("halfword write at 0x002", {0x002, 2}, 0xFFFF, kRefused);
    cpu.writeChecked("8-byte write", {0x000, 8}, 0, kRefused);
    expect("refused writes change nothing", MEM_CTRL, 0x12345678);
    // The written bytes alone, zero-extended: the master's data ends with the access.
    write("byte write at 0x004", PMU_CTRL, 0xAB, 1);
    expect("PMU_CTRL holds the byte alone", PMU_CTRL, 0xAB);
    write("halfword write at 0x00C", EMICTRL, 0xBEEF, 2);
    expect("EMICTRL holds the halfword alone", EMICTRL, 0xBEEF);
}

TEST_F(SysCtrl, DebuggerAccessesHaveTheBusEffects) {
    periph_rig::DebugView debugger = dut.debugView();
    EXPECT_EQ(debugger.registersIn("Default"),
              (std::vector<std::string>{"MEM_CTRL: Memory Remap Control", "PMU_CTRL: PMU ENable Control",
                                        "SYS_CTRL: Lockup Reset Control", "EMICTRL: EMI Control Register",
                                        "RESET: Reset Value Control"}));
    EXPECT_TRUE(debugger.parameterNames().empty());
    debugger.writeRegister("MEM_CTRL", 3);
    EXPECT_EQ(levelsOf(remap), (Levels{kAsserted}));
    wdogreset.drive(kAsserted);
    lockup.drive(kAsserted);
    // wdogreset gave 0x2 and lockup 0x4, and the read leaves both set. The debugger's 0x4 then
    // clears the lockup bit alone, so the bus sees 0x2.
    EXPECT_EQ(debugger.readRegister("RESET"), 0x6u);
    debugger.writeRegister("RESET", 0x4);
    expect("bus read after the debugger's clear", RESET, 0x2);
}

TEST_F(SysCtrl, UnboundOutputsAreNotDriven) {
    // A second component is needed because the fixture has already bound the outputs of dut. The
    // MEM_CTRL write would assert remap_out; with no receiver it must still store 1 and succeed.
    periph_rig::ComponentUnderTest bare{
        nms::new_QWELL_SysCtrl_ComponentFactory(), "top:bare", {}, zrk_test::FakeScheduler::context()};
    bare.start();
    periph_rig::ScriptedMaster master{"top:cpu2", bare.port("qfxbus")};
    master.writeChecked("MEM_CTRL with nothing bound", {MEM_CTRL}, 1);
    master.readChecked("kept", {MEM_CTRL}, 1);
}

}  // namespace
