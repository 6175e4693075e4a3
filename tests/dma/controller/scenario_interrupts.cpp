// How a command's end reaches the interrupt outputs in simulated time: the
// channel's status and interrupt bits, its own line, its bit in the control
// block of its world, that block's any-channel interrupt and combined line;
// one simulation per row.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/dma/controller/dmac_bench.h"
#include "tests/support/sc_harness.h"

namespace dma_test::interrupts {
namespace {

constexpr uint64_t kSource = 0x100;
// The 256 units of 4 bytes keep the copy going long enough for a stop 40 cycles after the enable
// to meet it still running.
constexpr uint64_t kDestination = 0x2000;
constexpr uint32_t kUnits = 256;

// Global registers: the world assignment and the two control blocks, the
// non-secure one 0x100 above the secure one.
constexpr uint64_t SCFG_CHSEC0 = 0x000;
// The offsets below are added to one of these two bases, so the same register can be read in the
// channel's own block and in the other one.
constexpr uint64_t kSecureBlock = 0x100;
constexpr uint64_t kNonSecureBlock = 0x200;
constexpr uint64_t CHINTRSTATUS0 = 0x00;
constexpr uint64_t BLOCK_STATUS = 0x08;
constexpr uint64_t BLOCK_CTRL = 0x0C;
constexpr uint32_t INTREN_ANYCHINTR = 1u << 0;
constexpr uint32_t INTR_ANYCHINTR = 1u << 0;

// CH_INTREN, and the interrupt bits of CH_STATUS at the same positions.
constexpr uint32_t INTR_DONE = 1u << 0;
constexpr uint32_t INTR_ERR = 1u << 1;
constexpr uint32_t INTR_STOPPED = 1u << 3;

// CH_CTRL, the trigger configurations and CH_ERRINFO.
constexpr uint32_t USESRCTRIGIN = 1u << 25;
constexpr uint32_t USEDESTRIGIN = 1u << 26;
constexpr uint32_t USETRIGOUT = 1u << 27;
constexpr uint32_t USESTREAM = 1u << 29;
// The trigger type sits from bit 8 and the mode from bit 10, above the number of the selected
// port, so a port number can be combined with them by OR.
constexpr uint32_t kHardwareTrigger = 2u << 8;
constexpr uint32_t kDmaFlowMode = 2u << 10;
constexpr uint32_t kPortFive = 5;  // the rig has two trigger inputs and two outputs
constexpr uint32_t BUSERR = 1u << 0;
constexpr uint32_t CFGERR = 1u << 1;
constexpr uint32_t SRCTRIGINSELERR = 1u << 2;
constexpr uint32_t DESTRIGINSELERR = 1u << 3;
constexpr uint32_t TRIGOUTSELERR = 1u << 4;
constexpr uint32_t AXIRDRESPERR = 1u << 16;
constexpr uint32_t REGVALERR = 1u << 25;
constexpr uint32_t CFGCONFLERR = 1u << 26;

// Chooses what the script does after the enable that all rows share.
enum class Script {
    Enable,            // ENABLECMD and let it run
    StopWhileCopying,  // STOPCMD once the copy is under way
    ClearDone,         // ENABLECMD, then write STAT_DONE to CH_STATUS once it is set
};

// One way for a command to end and what must be seen of it. The status and error words are
// compared whole, so a row must list every bit that ends up set.
struct InterruptCase {
    const char* name;
    bool secure;  // the channel's world
    Control control;
    std::vector<std::pair<uint32_t, uint32_t>> registers;  // (offset, value) after the copy's own
    // Makes the first source word fail, so the error comes with the first read.
    bool sourceFails;
    // Goes to CH_INTREN as it is. Rows enable just the interrupt they expect, so a line raised for
    // another reason would not pass unnoticed.
    uint32_t interruptEnable;
    Script script;
    uint32_t status;
    uint32_t errorInfo;
    // The channel's line, its bit in CHINTRSTATUS0, INTR_ANYCHINTR and the
    // combined line of its world's block.
    bool raised;
};

void PrintTo(const InterruptCase& c, std::ostream* os) {
    *os << c.name;
}

// Sets the fields in which the refused rows differ; the others, YTYPE among them, keep the
// defaults of Control.
Control withControl(uint32_t transize, uint32_t xtype, uint32_t extra) {
    Control control;
    control.transize = transize;
    control.xtype = xtype;
    control.extra = extra;
    return control;
}

class DmacInterrupt : public ::testing::TestWithParam<InterruptCase> {};

// Follows one event along its whole way: channel status, channel line, bit in the world's block,
// any-channel interrupt and combined line. The other world's block and line must stay quiet.
TEST_P(DmacInterrupt, TheChannelLineTheBlockBitAndTheCombinedLineFollowTheStatus) {
    const InterruptCase& c = GetParam();
    DmacBench bench;
    bench.start();
    bench.fill(kSource, kUnits * 4);
    if (c.sourceFails) bench.memory.failRange(kSource, kSource + 3);
    zrk_test::atStart([&] {
        // Bit 0 hands channel 0 to the non-secure world. It is written before the channel is
        // programmed, so the whole command belongs to that world.
        if (!c.secure) bench.writeAt(SCFG_CHSEC0, 1);
        // The any-channel interrupt is enabled in both blocks. Otherwise the silence of the other
        // block could come from its mask and would prove nothing.
        bench.writeAt(kSecureBlock + BLOCK_CTRL, INTREN_ANYCHINTR);
        bench.writeAt(kNonSecureBlock + BLOCK_CTRL, INTREN_ANYCHINTR);
        bench.program(0, c.control, kSource, kDestination, kUnits, kUnits);
        for (const auto& [offset, value] : c.registers) bench.write(0, offset, value);
        // Must precede the enable: a refused command fails at the enable, and its interrupt bit
        // has to be permitted by then.
        bench.write(0, INTREN, c.interruptEnable);
        bench.write(0, CMD, ENABLECMD);
        if (c.script == Script::StopWhileCopying) {
            bench.waitCycles(40);
            // Guards the row's premise: had the copy ended within the 40 cycles, the stop would
            // find nothing to stop.
            EXPECT_NE(bench.read(0, CMD) & ENABLECMD, 0u);
            bench.write(0, CMD, STOPCMD);
        }
        if (c.script == Script::ClearDone) {
            // Polls for up to 10000 cycles, so a command that does not finish fails the next check
            // instead of hanging the script.
            for (int k = 0; k < 1000 && (bench.read(0, STATUS) & STAT_DONE) == 0; ++k) bench.waitCycles(10);
            EXPECT_EQ(bench.read(0, STATUS), STAT_DONE | INTR_DONE);
            // Writing a one to STAT_DONE clears it and takes INTR_DONE along, though that bit is
            // not written. The row therefore expects a status of zero and all lines released.
            bench.write(0, STATUS, STAT_DONE);
        }
    });
    zrk_test::runFor(sc_core::sc_time(200, sc_core::SC_US));

    uvo_dmac& dmac = bench.dmac();
    // Offsets from channel 0's registers at 0x1000: 0x04 is the status and 0x90 the error
    // information.
    EXPECT_EQ(dmac.readRegisterByOffset(0x1004), c.status);
    EXPECT_EQ(dmac.readRegisterByOffset(0x1090), c.errorInfo);
    const auto line = [](bool high) {
        return high ? loom::SignalState::Asserted : loom::SignalState::Released;
    };
    // This is the line of channel 0 itself, checked apart from the block's lines because it
    // bypasses the any-channel enable.
    EXPECT_EQ(bench.irq.level(), line(c.raised));
    const uint64_t own = c.secure ? kSecureBlock : kNonSecureBlock;
    const uint64_t other = c.secure ? kNonSecureBlock : kSecureBlock;
    // The channel's number is its bit position here, so channel 0 makes the register exactly 1.
    EXPECT_EQ(dmac.readRegisterByOffset(own + CHINTRSTATUS0), c.raised ? 1u : 0u);
    EXPECT_EQ(dmac.readRegisterByOffset(own + BLOCK_STATUS) & INTR_ANYCHINTR, c.raised ? INTR_ANYCHINTR : 0u);
    // Compared without a mask: no channel at all may be reported to the world that does not own
    // channel 0.
    EXPECT_EQ(dmac.readRegisterByOffset(other + CHINTRSTATUS0), 0u);
    EXPECT_EQ(dmac.readRegisterByOffset(other + BLOCK_STATUS) & INTR_ANYCHINTR, 0u);
    const periph_rig::SignalProbe& ownCombined = c.secure ? bench.irqCombSec : bench.irqCombNonsec;
    const periph_rig::SignalProbe& otherCombined = c.secure ? bench.irqCombNonsec : bench.irqCombSec;
    EXPECT_EQ(ownCombined.level(), line(c.raised));
    EXPECT_EQ(otherCombined.level(), line(false));
}

// A status bit and its interrupt bit travel together: here bit 19 for the state and bit 3 for the
// interrupt, giving 0x80008.
constexpr uint32_t kStopped = STAT_STOPPED | INTR_STOPPED;
constexpr uint32_t kError = STAT_ERR | INTR_ERR;

// Error rows differ in the cause recorded. Units of 8 bytes on a 32-bit bus give CFGERR |
// REGVALERR, which is 0x02000002, while a trigger port out of range sets its own selection bit
// without CFGERR. In the last row the interrupt has been cleared, so it alone expects released
// lines.
INSTANTIATE_TEST_SUITE_P(
    Scenarios, DmacInterrupt,
    ::testing::Values(
        InterruptCase{
            "stop", true, Control{}, {}, false, INTR_STOPPED, Script::StopWhileCopying, kStopped, 0, true},
        InterruptCase{"stop on a non-secure channel",
                      false,
                      Control{},
                      {},
                      false,
                      INTR_STOPPED,
                      Script::StopWhileCopying,
                      kStopped,
                      0,
                      true},
        InterruptCase{"8-byte units on a 32-bit bus",
                      true,
                      withControl(3, 1, 0),
                      {},
                      false,
                      INTR_ERR,
                      Script::Enable,
                      kError,
                      CFGERR | REGVALERR,
                      true},
        InterruptCase{"a stream with XTYPE wrap",
                      true,
                      withControl(2, 2, USESTREAM),
                      {},
                      false,
                      INTR_ERR,
                      Script::Enable,
                      kError,
                      CFGERR | CFGCONFLERR,
                      true},
        InterruptCase{"DMA flow control of a wrapping source",
                      true,
                      withControl(2, 2, USESRCTRIGIN),
                      {{SRCTRIGINCFG, kDmaFlowMode}},
                      false,
                      INTR_ERR,
                      Script::Enable,
                      kError,
                      CFGERR | CFGCONFLERR,
                      true},
        InterruptCase{"source trigger input out of range",
                      true,
                      withControl(2, 1, USESRCTRIGIN),
                      {{SRCTRIGINCFG, kHardwareTrigger | kPortFive}},
                      false,
                      INTR_ERR,
                      Script::Enable,
                      kError,
                      SRCTRIGINSELERR,
                      true},
        InterruptCase{"destination trigger input out of range",
                      true,
                      withControl(2, 1, USEDESTRIGIN),
                      {{DESTRIGINCFG, kHardwareTrigger | kPortFive}},
                      false,
                      INTR_ERR,
                      Script::Enable,
                      kError,
                      DESTRIGINSELERR,
                      true},
        InterruptCase{"trigger output out of range",
                      true,
                      withControl(2, 1, USETRIGOUT),
                      {{TRIGOUTCFG, kHardwareTrigger | kPortFive}},
                      false,
                      INTR_ERR,
                      Script::Enable,
                      kError,
                      TRIGOUTSELERR,
                      true},
        InterruptCase{"refused enable on a non-secure channel",
                      false,
                      withControl(3, 1, 0),
                      {},
                      false,
                      INTR_ERR,
                      Script::Enable,
                      kError,
                      CFGERR | REGVALERR,
                      true},
        InterruptCase{"bus error on the source",
                      true,
                      Control{},
                      {},
                      true,
                      INTR_ERR,
                      Script::Enable,
                      kError,
                      BUSERR | AXIRDRESPERR,
                      true},
        InterruptCase{
            "done", true, Control{}, {}, false, INTR_DONE, Script::Enable, STAT_DONE | INTR_DONE, 0, true},
        InterruptCase{"done cleared", true, Control{}, {}, false, INTR_DONE, Script::ClearDone, 0, 0, false}),
    [](const ::testing::TestParamInfo<InterruptCase>& info) { return testName(info.param.name); });

}  // namespace
}  // namespace dma_test::interrupts
