// The system control block by platform type: boot wait, debug enables,
// reset requests with their syndrome bits and outputs, the software request
// across a warm reset, the wake-up enables, masks, the retention register,
// the vector table addresses, the access rule and the debugger's view.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "system_control_bench.h"

namespace {

using loom::SignalState;
using qfx::Tx_Result;
using namespace sysregs_test;

// Sets the platform type alone, so the other parameters keep their defaults: cpu0wait false and
// cpu1wait true, which makes CPUWAIT start at 2.
loom::Params onPlatform(int platformType) {
    return {{"platform_type", std::to_string(platformType)}};
}

TEST(SystemControl, BootWaitFollowsTheParametersFromInitAndThePowerOnReset) {
    struct Case {
        int platformType;
        const char* cpu0wait;
        const char* cpu1wait;
        uint32_t cpuwait;
    };
    // Bit 0 of the expected value stands for cpu0wait and bit 1 for cpu1wait, so "true", "false"
    // gives 1 and "false", "true" gives 2.
    const Case cases[] = {
        {0, "false", "true", 2}, {1, "false", "true", 2}, {2, "true", "false", 1}, {3, "false", "true", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.platformType);
        loom::Params params = onPlatform(c.platformType);
        params["cpu0wait"] = c.cpu0wait;
        params["cpu1wait"] = c.cpu1wait;
        SystemControlBench bench(params);
        bench.cpu.readChecked("CPUWAIT", access(CPUWAIT), c.cpuwait);
        bench.cpu.readChecked("RESET_SYNDROME", access(RESET_SYNDROME), 1);
        bench.cpu.readChecked("INITSVRTOR0", access(INITSVRTOR0), 0x10000000);
        bench.cpu.readChecked("INITSVRTOR1", access(INITSVRTOR1), 0x10000000);
        bench.cpu.readChecked("SECDBGSTAT", access(SECDBGSTAT), 0);
        bench.cpu.writeChecked("CPUWAIT 0", access(CPUWAIT), 0);
        // The second power-on reset comes after the write on purpose: the register must keep the
        // written 0 and not reload from the parameters, while the reset sends the lines again.
        bench.dut.drive().reset(0);
        // Type 0 shows the parameters in the register but ignores writes to it and leaves both
        // lines undriven, even on reset. The checks of the lines below do not apply to it.
        if (c.platformType == 0) {
            bench.cpu.readChecked("CPUWAIT ignored", access(CPUWAIT), c.cpuwait);
            EXPECT_TRUE(bench.cpuwait[0].changes.empty());
            EXPECT_TRUE(bench.cpuwait[1].changes.empty());
            continue;
        }
        bench.cpu.readChecked("CPUWAIT released", access(CPUWAIT), 0);
        for (uint32_t p = 0; p < 2; ++p) {
            SCOPED_TRACE(p);
            // Takes the boot setting of processor p from the expected register value: with 2,
            // processor 0 is free and processor 1 waits.
            const bool waited = (c.cpuwait >> p) & 1;
            // The first reset, the release (only the bit that changed), the second reset.
            const std::vector<SignalState> expected =
                waited ? std::vector{SignalState::Asserted, SignalState::Released, SignalState::Released}
                       : std::vector{SignalState::Released, SignalState::Released};
            std::vector<SignalState> seen;
            // Each recorded change is a pair, and its second part is the level; the first part
            // plays no role in this comparison.
            for (const auto& change : bench.cpuwait[p].changes) seen.push_back(change.second);
            EXPECT_EQ(seen, expected);
        }
    }
}

TEST(SystemControl, DebugEnablesFollowTheirInputsUnlessSelected) {
    SystemControlBench bench(onPlatform(2));
    for (const auto& probe : bench.debugOut) EXPECT_EQ(probe.changes.size(), 1u) << "the power-on reset";
    // 0x3 sets value bit 0 and select bit 1 of enable 0. Once selected, the output follows the
    // register value and no longer its input.
    bench.cpu.writeChecked("SECDBGSET value and select 0", access(SECDBGSET), 0x3);
    // Bit 1 shows the select. Bit 0 shows the input, which is still low, and not the value just
    // written, although the output is already asserted.
    bench.cpu.readChecked("SECDBGSTAT", access(SECDBGSTAT), 0x2);
    EXPECT_EQ(bench.debugOut[0].level(), SignalState::Asserted);
    bench.debugIn[0]->drive(SignalState::Asserted);
    bench.cpu.readChecked("SECDBGSTAT with the input", access(SECDBGSTAT), 0x3);
    // The select is still set, so clearing the value releases the output even though the input is
    // high.
    bench.cpu.writeChecked("SECDBGCLR value 0", access(SECDBGCLR), 0x1);
    EXPECT_EQ(bench.debugOut[0].level(), SignalState::Released) << "selected, value cleared";
    // Dropping the select hands the output back to its input, which has been asserted since the
    // earlier drive.
    bench.cpu.writeChecked("SECDBGCLR select 0", access(SECDBGCLR), 0x2);
    EXPECT_EQ(bench.debugOut[0].level(), SignalState::Asserted) << "back to the input";
    bench.debugIn[3]->drive(SignalState::Asserted);
    // Input 3 appears at bit 6, so 0x40 joins bit 0 of input 0 and gives 0x41. Both selects are
    // clear.
    bench.cpu.readChecked("SECDBGSTAT two inputs", access(SECDBGSTAT), 0x41);
    EXPECT_EQ(bench.debugOut[3].level(), SignalState::Asserted);
    // The six are one from the power-on reset, three from the register writes and two from the
    // input changes. Each of these sends all four outputs, whether or not their levels differ.
    for (const auto& probe : bench.debugOut) EXPECT_EQ(probe.changes.size(), 6u) << "all four every time";
    bench.cpu.readChecked("SECDBGSET reads 0", access(SECDBGSET), 0);
    bench.cpu.readChecked("SECDBGCLR reads 0", access(SECDBGCLR), 0);
}

TEST(SystemControl, PlatformZeroDrivesNoDebugEnables) {
    SystemControlBench bench(onPlatform(0));
    bench.cpu.writeChecked("SECDBGSET", access(SECDBGSET), 0xFF);
    bench.debugIn[1]->drive(SignalState::Asserted);
    // The registers work on type 0 although the outputs stay silent. The four selects give 0xAA
    // and input 1 adds bit 2, 0x04, which makes 0xAE.
    bench.cpu.readChecked("SECDBGSTAT", access(SECDBGSTAT), 0xAE);
    for (const auto& probe : bench.debugOut) EXPECT_TRUE(probe.changes.empty());
}

TEST(SystemControl, ResetRequestsSetTheirSyndromeBitsAndDriveTheirClass) {
    for (int platformType : {1, 2, 3}) {
        SCOPED_TRACE(platformType);
        SystemControlBench bench(onPlatform(platformType));
        // Drops what the power-on reset sent, so that the checks below see the requests alone.
        bench.poReset.changes.clear();
        bench.warmReset.changes.clear();
        bench.assertRequest(NONSECURE_WATCHDOG);
        // The mask bit of this request is still 0, so neither its syndrome bit nor the reset
        // output reacts. Bit 0 is there from the power-on reset.
        bench.cpu.readChecked("masked: no syndrome", access(RESET_SYNDROME), 0x1);
        EXPECT_TRUE(bench.poReset.changes.empty());
        bench.cpu.writeChecked("RESET_MASK bit 1", access(RESET_MASK), 0x2);
        // The request is taken down and raised again so that it arrives with its mask bit set.
        bench.releaseRequest(NONSECURE_WATCHDOG);
        bench.assertRequest(NONSECURE_WATCHDOG);
        bench.cpu.readChecked("syndrome bit 1", access(RESET_SYNDROME), 0x3);
        EXPECT_EQ(bench.poReset.level(), SignalState::Asserted);
        bench.releaseRequest(NONSECURE_WATCHDOG);
        EXPECT_EQ(bench.poReset.level(), SignalState::Released);
        // The syndrome records what has happened, not what is pending, so releasing the request
        // leaves bit 1 set.
        bench.cpu.readChecked("the syndrome stays", access(RESET_SYNDROME), 0x3);

        bench.assertRequest(SECURE_WATCHDOG);
        bench.assertRequest(SLOW_CLOCK_WATCHDOG);
        // The three are the rise and fall of the first watchdog and the rise of the secure one.
        // The slow-clock request finds the output already asserted and sends nothing.
        EXPECT_EQ(bench.poReset.changes.size(), 3u) << "sent when the class's request changes only";
        bench.releaseRequest(SECURE_WATCHDOG);
        EXPECT_EQ(bench.poReset.level(), SignalState::Asserted) << "the slow-clock request holds it";
        bench.releaseRequest(SLOW_CLOCK_WATCHDOG);
        // This is request 6, and RESET_MASK holds bit 1 alone, so the output stays released.
        bench.assertRequest(LOCKUP_CPU0);
        EXPECT_EQ(bench.poReset.level(), SignalState::Released) << "lockup masked";
        bench.assertRequest(EXTERNAL_WARM);
        EXPECT_EQ(bench.warmReset.level(), SignalState::Asserted);
        // Request 5 is masked as well, and its bit 5 is missing from the syndrome read next.
        bench.assertRequest(SYSTEM_RESET_CPU1);
        // 0x10F is bit 0 from the power-on reset, bit 1 from the unmasked watchdog and bits 2, 3
        // and 8, which were set without a mask bit.
        bench.cpu.readChecked("unmaskable bits 2, 3 and 8", access(RESET_SYNDROME), 0x10F);
        // The written value replaces the syndrome. Bits 0 to 9 are 0 in it and clear what was
        // recorded, and the set bits from 10 upwards are not kept, so the register reads 0.
        bench.cpu.writeChecked("RESET_SYNDROME written", access(RESET_SYNDROME), 0xFFFFF400);
        bench.cpu.readChecked("RESET_SYNDROME masked", access(RESET_SYNDROME), 0);
    }
}

TEST(SystemControl, TheSoftwareRequestOutlivesAWarmReset) {
    SystemControlBench bench(onPlatform(2));
    // Bit 9 raises the warm reset output and records syndrome bit 9, so 0x200 joins the power-on
    // bit to give 0x201.
    bench.cpu.writeChecked("SWRESET bit 9", access(SWRESET), 0x200);
    bench.cpu.readChecked("syndrome bit 9", access(RESET_SYNDROME), 0x201);
    EXPECT_EQ(bench.warmReset.level(), SignalState::Asserted);
    // Level 1 is the warm reset. It releases the output but leaves the stored software request in
    // place.
    bench.dut.drive().reset(1);
    EXPECT_EQ(bench.warmReset.level(), SignalState::Released);
    // This input makes the block work out its outputs again. The warm line rises because of the
    // software request still stored from before the reset.
    bench.assertRequest(LOCKUP_CPU1);
    EXPECT_EQ(bench.warmReset.level(), SignalState::Asserted) << "the request still stands";
    // Writing 0 is what finally withdraws the request, and the output follows at once.
    bench.cpu.writeChecked("SWRESET clear", access(SWRESET), 0);
    EXPECT_EQ(bench.warmReset.level(), SignalState::Released);
    bench.cpu.readChecked("SWRESET reads 0", access(SWRESET), 0);
}

TEST(SystemControl, PlatformZeroSeesTheSystemResetRequestsAlone) {
    SystemControlBench bench(onPlatform(0));
    // On type 0 neither of these requests reaches an output, not even the secure watchdog, which
    // needs no mask bit on types 1 to 3.
    bench.assertRequest(LOCKUP_CPU0);
    bench.assertRequest(SECURE_WATCHDOG);
    EXPECT_EQ(bench.poReset.changes.size(), 1u) << "the power-on reset's only";
    EXPECT_EQ(bench.warmReset.level(), SignalState::Released);
    // No mask bit has been set, yet the request passes: type 0 drives the warm reset directly from
    // it and records no syndrome bit.
    bench.assertRequest(SYSTEM_RESET_CPU1);
    EXPECT_EQ(bench.warmReset.level(), SignalState::Asserted);
    bench.cpu.readChecked("the syndrome untouched", access(RESET_SYNDROME), 0x1);
    bench.releaseRequest(SYSTEM_RESET_CPU1);
    EXPECT_EQ(bench.warmReset.level(), SignalState::Released);
}

TEST(SystemControl, WakeUpEnablesMasksAndTheRetentionRegister) {
    SystemControlBench bench(onPlatform(1));
    bench.cpu.writeChecked("WICCTRL", access(WICCTRL), 0x3);
    // The two enable bits are copied to bits 16 and 17 on reading, so 0x3 reads as 0x00030003. The
    // byte at offset 2 shows the copy alone.
    bench.cpu.readChecked("WICCTRL mirrored", access(WICCTRL), 0x00030003);
    bench.cpu.readChecked("byte at 0x122", access(WICCTRL + 2, 1), 0x03);
    EXPECT_EQ(bench.wicenable[0].level(), SignalState::Asserted);
    EXPECT_EQ(bench.wicenable[1].level(), SignalState::Asserted);
    // Enable 0 goes down. Enable 1 keeps its level but is sent again, which makes its second
    // change.
    bench.cpu.writeChecked("WICCTRL 2", access(WICCTRL), 0x2);
    EXPECT_EQ(bench.wicenable[0].level(), SignalState::Released);
    EXPECT_EQ(bench.wicenable[1].changes.size(), 2u) << "both sent on every write";
    bench.cpu.writeChecked("RESET_MASK", access(RESET_MASK), 0xFF);
    // Bits 0, 2 and 3 cannot be set, so 0xFF is kept as 0xF2. Bits 2 and 3 belong to the two
    // watchdog requests that act without a mask bit.
    bench.cpu.readChecked("RESET_MASK", access(RESET_MASK), 0xF2);
    bench.cpu.writeChecked("GRETREG", access(GRETREG), 0x12345678);
    // The register keeps 16 bits, so the upper half of 0x12345678 is lost.
    bench.cpu.readChecked("GRETREG", access(GRETREG), 0x5678);
    // A warm reset must leave the retention register and the mask alone; the power-on reset
    // further down clears the retention register.
    bench.dut.drive().reset(1);
    bench.cpu.readChecked("GRETREG after a warm reset", access(GRETREG), 0x5678);
    bench.cpu.readChecked("RESET_MASK after a warm reset", access(RESET_MASK), 0xF2);
    bench.dut.drive().reset(0);
    bench.cpu.readChecked("GRETREG after a power-on reset", access(GRETREG), 0);
    bench.cpu.readChecked("WICCTRL after a power-on reset", access(WICCTRL), 0);
    // Both changes come from the two writes. The register reads 0 after the reset, but the line
    // keeps its last level until WICCTRL is written again.
    EXPECT_EQ(bench.wicenable[1].changes.size(), 2u) << "reset does not drive the enables";
}

TEST(SystemControl, VectorTableAddressesAreSentOnlyWhereConnected) {
    SystemControlBench bench(onPlatform(2));
    bench.cpu.writeChecked("INITSVRTOR0", access(INITSVRTOR0), 0xFFFFFFFF);
    // The low six bits are not kept, so addresses are multiples of 64: 0xFFFFFFFF becomes
    // 0xFFFFFFC0, and this cut value is also what is sent.
    bench.cpu.readChecked("INITSVRTOR0", access(INITSVRTOR0), 0xFFFFFFC0);
    ASSERT_EQ(bench.initsvtor0.changes.size(), 1u);
    EXPECT_EQ(bench.initsvtor0.value(), 0xFFFFFFC0u);
    // With no receiver on this output the write is dropped altogether: the register keeps its
    // power-on value, although the bus access succeeds.
    bench.cpu.writeChecked("INITSVRTOR1 unconnected", access(INITSVRTOR1), 0xFFFFFFFF);
    bench.cpu.readChecked("INITSVRTOR1 kept", access(INITSVRTOR1), 0x10000000);
    bench.dut.drive().reset(0);
    bench.cpu.readChecked("INITSVRTOR0 after reset", access(INITSVRTOR0), 0x10000000);
    // The register is back at 0x10000000, but the receiver still holds 0xFFFFFFC0 because a reset
    // sends no address.
    EXPECT_EQ(bench.initsvtor0.changes.size(), 1u) << "reset does not send it";
}

TEST(SystemControl, AccessRuleAndIdentification) {
    SystemControlBench bench(onPlatform(2));
    // Writes must be whole words. Narrower ones abort before they reach the register, which the
    // read below shows to be still 0.
    bench.cpu.writeChecked("byte write", access(GRETREG, 1), 0x1, Tx_Result::ABORT);
    bench.cpu.writeChecked("halfword write", access(GRETREG, 2), 0x1, Tx_Result::ABORT);
    bench.cpu.readChecked("GRETREG untouched", access(GRETREG), 0);
    bench.cpu.readChecked("8-byte read", access(GRETREG, 8), 0, Tx_Result::ABORT);
    bench.cpu.readChecked("BUSWAIT", access(BUSWAIT), 0);
    // Pairs of offset and expected word. On type 2 this block reads 0x1A at 0xFE8, where the
    // message handling unit and the CPU identity block read 0x0A.
    const uint32_t identification[][2] = {{0xFD0, 0x05}, {0xFD4, 0},    {0xFE0, 0x54}, {0xFE4, 0x78},
                                          {0xFE8, 0x1A}, {0xFEC, 0x00}, {0xFF4, 0xF0}, {0xFFC, 0xB1}};
    for (const auto& [offset, value] : identification)
        bench.cpu.readChecked("offset " + std::to_string(offset), access(offset), value);
}

TEST(SystemControl, TheDebuggerSeesElevenRegistersWithTheirSideEffects) {
    SystemControlBench bench(onPlatform(2));
    periph_rig::DebugView view = bench.dut.debugView();
    // INITSVRTOR1 is missing from this list although it has an offset on the bus, so the debugger
    // sees one register fewer than SystemControlOffset names.
    EXPECT_EQ(view.registersIn("Default"),
              (std::vector<std::string>{
                  "SECDBGSTAT: ", "SECDBGSET: ", "SECDBGCLR: ", "RESET_SYNDROME: ", "RESET_MASK: ",
                  "SWRESET: ", "GRETREG: ", "INITSVRTOR0: ", "CPUWAIT: ", "BUSWAIT: ", "WICCTRL: "}));
    // A debugger write to SWRESET has the same effects as one from the bus: the warm reset output
    // rises and syndrome bit 9 is recorded.
    view.writeRegister("SWRESET", 0x200);
    EXPECT_EQ(bench.warmReset.level(), SignalState::Asserted);
    EXPECT_EQ(view.readRegister("RESET_SYNDROME"), 0x201u);
    // 0x0C is value bit 2 and select bit 3 of enable 1, so its output rises. The status reads 0x8:
    // the select is set and the input is low.
    view.writeRegister("SECDBGSET", 0x0C);
    EXPECT_EQ(bench.debugOut[1].level(), SignalState::Asserted);
    EXPECT_EQ(view.readRegister("SECDBGSTAT"), 0x8u);
    // With the default parameters processor 1 is the one held at boot, so writing 0 releases its
    // line.
    view.writeRegister("CPUWAIT", 0);
    EXPECT_EQ(bench.cpuwait[1].level(), SignalState::Released);
}

}  // namespace
