// The small DMA controller without a simulation, its engine disabled: the
// register window's access rule and constant registers, the registers that
// store their writes, and what a debugger sees (the 54 registers in order
// before "ETFR", the four parameters).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "peripherals/catalog/catalog_factories.h"
#include "peripherals/dmac/dmac_registers.h"
#include "tests/peripherals/dmac/engine_bench.h"
#include "tests/peripherals/rig/component_under_test.h"
#include "tests/peripherals/rig/debug_view.h"
#include "tests/peripherals/rig/scripted_master.h"
#include "tests/support/fake_scheduler.h"

namespace dmac_test {
namespace {

using namespace loom::periph;

// The controller configured but not started, on a fake scheduler. The member order counts: the
// scheduler is built before the component that takes its context and destroyed after it, and cpu
// needs the finished dut to find the port. The adapter maker is installed before configure, as in
// the bench with a running clock.
class DisabledDmac {
public:
    DisabledDmac()
        : dut(ZRK_TQB2_Tessel_Z44_UVO_NMS::new_BD417_DMAC_ComponentFactory(), "top:dma", {},
              zrk_test::FakeScheduler::context()) {
        periph_rig::installRigAdapterMaker();
        dut.configure();
    }

    zrk_test::FakeScheduler scheduler;
    periph_rig::ComponentUnderTest dut;
    periph_rig::ScriptedMaster cpu{"top:cpu", dut.port("qfxbus_s")};
};

constexpr qfx::Tx_Result kRefused = qfx::Tx_Result::ABORT;

// Goes from refused accesses to constant registers to registers that store their writes. The
// accesses without an explicit width are word accesses, so 0x002 is refused for its alignment,
// while an aligned but unlisted offset is answered with 0.
TEST(DmacRegisters, OnlyAlignedWordAccessesAndTheConstantRegisters) {
    DisabledDmac dmac;
    auto& cpu = dmac.cpu;
    cpu.readChecked("16-bit IntStatus", {IntStatus, 2}, 0, kRefused);
    cpu.readChecked("32-bit at 0x002", {0x002}, 0, kRefused);
    cpu.writeChecked("byte Sync", {Sync, 1}, 1, kRefused);
    cpu.readChecked("unlisted", {0x038}, 0);
    cpu.readChecked("before the identification", {0xFD0}, 0);
    const uint32_t identification[] = {0x17, 0xC4, 0x15, 0x0A, 0x0D, 0xF0, 0x05, 0xB1};
    // The eight identification registers sit four bytes apart from 0xFE0 up to 0xFFC. The word at
    // 0xFD0 just above reads as 0, so this window does not answer the lower four.
    for (uint32_t i = 0; i < 8; ++i) cpu.readChecked("identification", {0xFE0 + 4 * i}, identification[i]);
    cpu.writeChecked("sync", {Sync}, 0x12345678);
    cpu.readChecked("16 bits kept", {Sync}, 0x5678);
    // Channel 2 rather than 0, so that the stride between channels is part of the check. 0x1003
    // with bit 1 cleared gives 0x1001: bit 0 must survive, as it selects the bus master of a
    // linked-list fetch.
    const uint32_t lli = kDmacChannelBase + 2 * kDmacChannelStride + ChannelLLI;
    cpu.writeChecked("link", {lli}, 0x1003);
    cpu.readChecked("bit 1 cleared", {lli}, 0x1001);
    const uint32_t control = kDmacChannelBase + ChannelControl;
    // In ControlWord's layout 0x8C000010 is a size of 16 with both increments and the terminal
    // count bit. The upper bits come back as written and only the size part is expected to read as
    // 0.
    cpu.writeChecked("control", {control}, 0x8C000010);
    cpu.readChecked("size bits read as 0", {control}, 0x8C000000);
    // A channel that is not enabled just stores its configuration, so the word must come back
    // unchanged.
    cpu.writeChecked("config, disabled", {kDmacChannelBase + ChannelConfig}, kConfigTerminalCountMask);
    cpu.readChecked("config", {kDmacChannelBase + ChannelConfig}, kConfigTerminalCountMask);
}

TEST(DmacDebugView, RegistersInOrderThenEtfrAndTheParameters) {
    DisabledDmac dmac;
    periph_rig::DebugView debugger = dmac.dut.debugView();
    // Compared as whole strings and in order, so renaming, rewording or moving a register fails
    // here. These 14 common entries and the five for each of the eight channels make up the 54.
    std::vector<std::string> expected = {
        "IntStatus: Interrupt Status (R0)",
        "IntTCStatus: Terminal Condition Status (R0)",
        "IntTCClear: Terminal Condition Clear (W0)",
        "IntErrorStatus: Error Status (R0)",
        "IntErrClear: Error Status Clear (WO)",
        "RawIntTCStatus: Raw TC Status",
        "RawIntErrorStatus: Raw Error Status",
        "EnabledChannels: Enabled Channels",
        "SoftBReq: Software Burst Request",
        "SoftSReq: Software Single Request",
        "SoftLBReq: Software Last Burst Request",
        "SoftLSReq: Software Last Single Request",
        "Configuration: Configuration",
        "Sync: Synchronisation",
    };
    for (int n = 0; n < 8; ++n) {
        const std::string c = "C" + std::to_string(n);
        expected.push_back(c + "SrcAddr: Channel Source Address");
        expected.push_back(c + "DstAddr: Channel Dest Address");
        expected.push_back(c + "LLI: Channel Linked List");
        expected.push_back(c + "Control: Channel Control");
        expected.push_back(c + "Config: Channel Config");
    }
    EXPECT_EQ(debugger.registersIn("Default"), expected);
    EXPECT_EQ(debugger.registersIn("ExtendedTargetFeatureRegisterGroup"),
              (std::vector<std::string>{"ETFR: Extended Target Features"}));

    // Written through the debugger and then read on the bus, which shows that both reach the same
    // storage. The last channel is used, so an index that stopped short would show.
    debugger.writeRegister("C7DstAddr", 0xCAFE);
    EXPECT_EQ(debugger.readRegister("C7DstAddr"), 0xCAFEu);
    dmac.cpu.readChecked("same register on the bus", {kDmacChannelBase + 7 * kDmacChannelStride + 4}, 0xCAFE);
    debugger.writeRegister("IntStatus", 0xFF);
    EXPECT_EQ(debugger.readRegister("IntStatus"), 0u)
        << "the write goes through and is ignored, as on the bus";

    EXPECT_EQ(debugger.parameterNames(),
              (std::vector<std::string>{"fifo_size", "max_transfer", "generate_clear", "activate_delay"}));
    EXPECT_EQ(debugger.readParameter("fifo_size"), 16);
    EXPECT_EQ(debugger.readParameter("max_transfer"), 256);
    // The write reports success although the stored value differs from the one passed: 5 becomes
    // 1.
    EXPECT_EQ(debugger.writeParameter("generate_clear", 5), quorix::QEDI_RET_OK);
    EXPECT_EQ(debugger.readParameter("generate_clear"), 1) << "stored as value != 0";
    // 0x100000007 is 2^32 + 7, so dropping the upper half leaves 7.
    EXPECT_EQ(debugger.writeParameter("activate_delay", 0x100000007), quorix::QEDI_RET_OK);
    EXPECT_EQ(debugger.readParameter("activate_delay"), 7) << "kept in 32 bits";
}

}  // namespace
}  // namespace dmac_test
