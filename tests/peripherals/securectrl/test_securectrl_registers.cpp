// The TQB2 maps of the secure control block: reset on the board and on a
// Tarn platform with what each output is sent, the write rules and masks,
// the outputs of CTRL, CPUWAIT and AHBSELCTRL0, the access rules of the
// four maps and the platform router decision.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "securectrl_bench.h"

namespace {

using namespace securectrl_test;

// Writes and reads the secure control block through its four register maps and compares the
// answers with what the output probes recorded. Each test builds a fresh SecureCtrlBench that has
// already gone through reset, so the reset levels are in the probe histories before the first
// access. sent() and sentValues() give the sends in order, so an equality check fixes their number
// as well as their levels. A test that looks at one write alone calls clearProbes first; without
// that call the older entries stay in front.
const std::vector<SignalState> kSet = {SignalState::Asserted};
const std::vector<SignalState> kClear = {SignalState::Released};
// Stands for no send at all, which differs from kClear, where Released was sent once.
const std::vector<SignalState> kNothing = {};

TEST(SecureCtrlReset, OnTheBoardEveryOutputIsSentItsResetLevel) {
    SecureCtrlBench bench;
    EXPECT_EQ(bench.get(bench.tqb2Secure, sc::CTRL), 0x0001000Fu);
    // The 2 explains the wait lines checked below: bit 1 is set, so cpuwait_out[1] is asserted,
    // and bit 0 is clear, so cpuwait_out[0] is released.
    EXPECT_EQ(bench.get(bench.tqb2Secure, sc::CPUWAIT), 2u);
    for (const char* name :
         {"dbgen_out", "niden_out", "spiden_out", "spniden_out", "nsdefslv_out", "cpuwait_out[1]"})
        EXPECT_EQ(bench.sent(name), kSet) << name;
    EXPECT_EQ(bench.sent("cpuwait_out[0]"), kClear);
    for (const char* name : {"SecureErrorIRQ", "mpc_out", "brg_out"})
        EXPECT_EQ(bench.sent(name), kNothing) << name;
    for (const char* name : {"apbnsppcexp[0]", "apbpppcexp[0]", "apbnsppcexp[3]", "apbpppcexp[3]"})
        EXPECT_EQ(bench.sentValues(name), std::vector<uint32_t>{0}) << name;
    // These two must have an empty history, not a zero: unlike the APB expansion words above, they
    // send nothing at reset.
    EXPECT_TRUE(bench.sentValues("ahbnsppcexp[0]").empty());
    EXPECT_TRUE(bench.sentValues("security_resp").empty());
}

// NSMSCEXP holds the security of the four DMA masters (bit 16 + n set: dma n
// non-secure); after reset each master's security modifier agrees with it.
TEST(SecureCtrlReset, EveryDmaMasterHasTheSecurityNsmscexpShows) {
    for (const char* platformType : {"0", "1"}) {
        SecureCtrlBench bench(loom::Params{{"platform_type", platformType}});
        const uint32_t nsmscexp = bench.get(bench.tarnSecure, 0x0D0);
        EXPECT_EQ(nsmscexp, 0u);
        for (uint32_t n = 0; n < 4; ++n) {
            const std::string name = "dma" + std::to_string(n) + "_secure";
            // With nsmscexp at 0 the shift gives 0 for each n, so the expected history is a single
            // Asserted.
            const bool nonSecure = ((nsmscexp >> (16 + n)) & 1) != 0;
            EXPECT_EQ(bench.sent(name), nonSecure ? kClear : kSet) << name << " at type " << platformType;
        }
    }
}

TEST(SecureCtrlReset, OnATarnPlatformTheDebugAndWaitOutputsStayUndriven) {
    SecureCtrlBench bench(loom::Params{{"platform_type", "1"}});
    for (const char* name :
         {"dbgen_out", "niden_out", "spiden_out", "spniden_out", "cpuwait_out[0]", "cpuwait_out[1]"})
        EXPECT_EQ(bench.sent(name), kNothing) << name;
    EXPECT_EQ(bench.sent("nsdefslv_out"), kSet);
    // The register still holds its reset value although neither wait line was driven, so a read
    // here says nothing about the outputs.
    EXPECT_EQ(bench.get(bench.tqb2Secure, sc::CPUWAIT), 2u);
    bench.set(bench.tqb2Secure, sc::CPUWAIT, 1);
    EXPECT_EQ(bench.get(bench.tqb2Secure, sc::CPUWAIT), 2u) << "ignored off the board";
    EXPECT_EQ(bench.sent("cpuwait_out[0]"), kNothing);
    // Unlike CPUWAIT, CTRL still acts off the board, but of the outputs checked only nsdefslv_out
    // follows it. Its history holds the reset level first, then the release.
    bench.set(bench.tqb2Secure, sc::CTRL, 0);
    EXPECT_EQ(bench.sent("nsdefslv_out"),
              (std::vector<SignalState>{SignalState::Asserted, SignalState::Released}));
    EXPECT_EQ(bench.sent("spiden_out"), kNothing);
}

TEST(SecureCtrlTqb2, WritesKeepTheirMasks) {
    // One bench serves all rows, so earlier writes stay in force; each row therefore reads back
    // directly after its own write.
    SecureCtrlBench bench;
    struct Row {
        bool secureMap;
        uint32_t offset;
        uint32_t written;
        uint32_t readBack;
    };
    // CTRL written as 0 reads 0x3, so its two lowest bits cannot be cleared. The select and
    // control words keep just the bits of their mask, for example 0x0003830F out of all ones. The
    // identification rows write a value that differs from the expected one, to show that the write
    // has no effect.
    const Row rows[] = {
        {true, sc::CTRL, 0, 0x3},
        {true, sc::AHBSELCTRL0, 0xFFFFFFFF, 0x0003830F},
        {true, sc::APBSELCTRL0, 0xFFFFFFFF, 0x811F0177},
        {true, sc::AHBSAPCTRL0, 0xFFFFFFFF, 0x0001830F},
        {true, sc::APBSAPCTRL0, 0xFFFFFFFF, 0x811F0177},
        {true, sc::AHBSELCTRL0 + 4, 0xFFFFFFFF, 0},    // AHBSELCTRL1
        {true, sc::APBSAPCTRL0 + 0xC, 0xFFFFFFFF, 0},  // APBSAPCTRL3
        {true, sc::CPUWAIT, 0xFFFFFFFF, 0x3},
        {true, sc::NSC_STATUS, 0xFFFFFFFF, 0},
        {true, 0x0FE0, 0xFFFFFFFF, 0x51},  // PIDR0: part number 0x851
        {true, 0x0FE4, 0, 0x78},
        {true, 0x0FE8, 0, 0x0A},  // revision 0
        {true, 0x0FD0, 0, 0x05},
        {true, 0x0FFC, 0, 0xB1},
        {true, 0x5FFC, 0xFFFFFFFF, 0},
        {false, sc::AHBNSAPCTRL0, 0xFFFFFFFF, 0x0001830F},
        {false, sc::APBNSAPCTRL0, 0xFFFFFFFF, 0x0001830F},
        {false, 0x0FE0, 0xFFFFFFFF, 0},  // no identification block
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.offset);
        periph_rig::ScriptedMaster& map = row.secureMap ? bench.tqb2Secure : bench.tqb2NonSecure;
        bench.set(map, row.offset, row.written);
        EXPECT_EQ(bench.get(map, row.offset), row.readBack);
    }
}

TEST(SecureCtrlTqb2, CtrlSendsOnlyTheBitsThatChange) {
    SecureCtrlBench bench;
    bench.clearProbes();
    // The reset value 0x0001000F becomes 0x3, so bits 2, 3 and 16 change and three outputs are
    // released. The two debug outputs checked below belong to bits that stay set and must send
    // nothing.
    bench.set(bench.tqb2Secure, sc::CTRL, 0);
    for (const char* name : {"spiden_out", "spniden_out", "nsdefslv_out"})
        EXPECT_EQ(bench.sent(name), kClear) << name;
    EXPECT_EQ(bench.sent("dbgen_out"), kNothing);
    EXPECT_EQ(bench.sent("niden_out"), kNothing);
    bench.clearProbes();
    // Only bit 2 changes, from 0x3 to 0x7, so spiden_out alone is asserted and spniden_out stays
    // silent.
    bench.set(bench.tqb2Secure, sc::CTRL, 0x4);
    EXPECT_EQ(bench.sent("spiden_out"), kSet);
    EXPECT_EQ(bench.sent("spniden_out"), kNothing);
}

TEST(SecureCtrlTqb2, AhbSelCtrl0DrivesTheDmaLinesAndRefreshesOnlyOnChange) {
    SecureCtrlBench bench;
    // Counts the bus-map changes that reach this port, so the test can tell a real refresh from a
    // write that changes nothing.
    BusMapChanges changes(bench.dut.port("mem_gating_filter_in"));
    bench.clearProbes();
    // The stored word is 0x0003830F. Bits 8 and 9 are set in it, which releases the secure lines
    // of dma0 and dma1.
    bench.set(bench.tqb2Secure, sc::AHBSELCTRL0, 0xFFFFFFFF);
    EXPECT_EQ(bench.sent("dma0_secure"), kClear);
    EXPECT_EQ(bench.sent("dma1_secure"), kClear);
    EXPECT_EQ(changes.count, 1);
    bench.set(bench.tqb2Secure, sc::AHBSELCTRL0, 0xFFFFFFFF);
    EXPECT_EQ(bench.sent("dma0_secure"), kClear) << "the same value sends nothing";
    EXPECT_EQ(changes.count, 1) << "and refreshes nothing";
    // 0x200 leaves bit 9 set and clears bit 8, so dma0 turns secure again. The probes were not
    // cleared, so the lists start with the first write.
    bench.set(bench.tqb2Secure, sc::AHBSELCTRL0, 0x200);
    EXPECT_EQ(bench.sent("dma0_secure"),
              (std::vector<SignalState>{SignalState::Released, SignalState::Asserted}));
    // Bit 9 did not change, yet Released is sent a second time: a change of the word resends both
    // lines.
    EXPECT_EQ(bench.sent("dma1_secure"),
              (std::vector<SignalState>{SignalState::Released, SignalState::Released}));
}

TEST(SecureCtrlTqb2, CpuWaitDrivesItsTwoLinesOnTheBoard) {
    SecureCtrlBench bench;
    bench.clearProbes();
    // Going from the reset value 2 to 1 flips both bits, so both lines must send.
    bench.set(bench.tqb2Secure, sc::CPUWAIT, 1);
    EXPECT_EQ(bench.get(bench.tqb2Secure, sc::CPUWAIT), 1u);
    EXPECT_EQ(bench.sent("cpuwait_out[0]"), kSet);
    EXPECT_EQ(bench.sent("cpuwait_out[1]"), kClear);
}

TEST(SecureCtrlTqb2, SecErrStateClearsTheWrittenOnes) {
    SecureCtrlBench bench;
    // The flash violation reads as zero without an abort, while the two window violations abort.
    // All three must still be recorded.
    bench.filter.readChecked("flash violation", data(0x10000100, PRIVILEGED | NON_SECURE), 0);
    bench.filter.readChecked("AHB window violation", data(0x40010000, NON_SECURE), 0, Tx_Result::ABORT);
    bench.filter.readChecked("APB window violation", data(0x40020000, NON_SECURE), 0, Tx_Result::ABORT);
    // 0x31 has three bits set, 0, 4 and 5, for the three violations provoked above.
    EXPECT_EQ(bench.get(bench.tqb2Secure, sc::SEC_ERR_STATE), 0x31u);
    // Writing ones clears just those bits: 0x31 without 0x30 leaves 0x01.
    bench.set(bench.tqb2Secure, sc::SEC_ERR_STATE, 0x30);
    EXPECT_EQ(bench.get(bench.tqb2Secure, sc::SEC_ERR_STATE), 0x01u);
}

TEST(SecureCtrlTqb2, OffsetFourReadsTheNonSecureCallableParameters) {
    SecureCtrlBench bench(loom::Params{{"NSC_CFG_1", "true"}});
    // NSC_CFG_1 shows up as bit 1, hence 2.
    EXPECT_EQ(bench.get(bench.tqb2Secure, sc::NSC_STATUS), 2u);
}

// Reads take the bytes of their lane; writes to the TQB2 maps take the
// bytes the master supplies, zero-extended.
TEST(SecureCtrlAccess, NarrowReadsAndWrites) {
    SecureCtrlBench bench;
    periph_rig::ScriptedMaster& map = bench.tqb2Secure;
    // The expected values are lanes of the CTRL reset word 0x0001000F, whose bytes in address
    // order are 0F 00 01 00. A halfword at an odd offset has no lane and aborts.
    map.readChecked("byte at 0x001", reg(0x001, 1), 0x00);
    map.readChecked("halfword at 0x002", reg(0x002, 2), 0x0001);
    map.readChecked("halfword at 0x001", reg(0x001, 2), 0, Tx_Result::ABORT);
    map.writeChecked("halfword write", reg(sc::AHBSELCTRL0, 2), 0x0301);
    EXPECT_EQ(bench.get(map, sc::AHBSELCTRL0), 0x0301u);
    // The missing bytes count as zero, so the byte replaces the whole word and the 0x0300 written
    // before is lost. The buffer holds a single byte, so taking four would read past its end.
    EXPECT_EQ(map.write(reg(sc::AHBSELCTRL0, 1), {0x0F}), Tx_Result::OK) << "one byte from a one-byte buffer";
    EXPECT_EQ(bench.get(map, sc::AHBSELCTRL0), 0x0Fu);
    // A byte write must start on the word, although a byte read at offset 0x001 was answered
    // above.
    map.writeChecked("byte off the word", reg(sc::AHBSELCTRL0 + 1, 1), 0xFF, Tx_Result::ABORT);
    map.readChecked("eight bytes", reg(0, 8), 0, Tx_Result::ABORT);
    // Sets a bit that the narrow writes of zero below would clear if they had any effect.
    bench.set(bench.tarnSecure, sc::SECPPCINTEN, 0x1);
    bench.tarnSecure.writeChecked("Tarn halfword write", reg(sc::SECPPCINTEN, 2), 0x0);
    // Answered without an abort although it is unprivileged: on this map a narrow write is
    // dropped, while an unprivileged word write aborts, as the next test shows.
    bench.tarnSecure.writeChecked("Tarn unprivileged byte", reg(sc::SECPPCINTEN, 1, 0), 0x0);
    EXPECT_EQ(bench.get(bench.tarnSecure, sc::SECPPCINTEN), 1u) << "changed nothing";
    bench.tarnSecure.writeChecked("Tarn word off the word", reg(sc::SECPPCINTEN + 2, 4), 0, Tx_Result::ABORT);
}

TEST(SecureCtrlAccess, UnprivilegedAccessesAbortOnEveryMap) {
    SecureCtrlBench bench;
    for (periph_rig::ScriptedMaster* map :
         {&bench.tqb2Secure, &bench.tqb2NonSecure, &bench.tarnSecure, &bench.tarnNonSecure}) {
        map->readChecked("unprivileged read", reg(0xFE0, 4, 0), 0, Tx_Result::ABORT);
        // The debug flag does not replace the privilege; with both flags the read at the end of
        // this test succeeds.
        map->readChecked("unprivileged debug read", reg(0xFE0, 4, DEBUG), 0, Tx_Result::ABORT);
        map->writeChecked("unprivileged write", reg(0x0, 4, NON_SECURE), 0, Tx_Result::ABORT);
    }
    bench.tqb2Secure.readChecked("privileged debug read", reg(sc::CPUWAIT, 4, PRIVILEGED | DEBUG), 2);
}

TEST(SecureCtrlRouter, TheFilterSeparatesTheBoardFromTheTarnPlatforms) {
    // Only type 0 selects port 0; types 2 and 4 stand for the other platforms and both select port
    // 1.
    for (const auto& [platform, port] : {std::pair<const char*, unsigned>{"0", 0}, {"2", 1}, {"4", 1}}) {
        SecureCtrlBench bench(loom::Params{{"platform_type", platform}});
        ZRK_TQB2_Tessel_Z44_UVO_NMS::QFXBusRouterControl_45 router;
        router.connectTo(bench.dut.port("filter_platform_type"));
        qfx::TransactionAttributes attributes;
        // Address, attributes and the last argument are the same for each platform, so only the
        // platform type can change the port.
        EXPECT_EQ(router.connector.filter(&attributes, 0x40000000, true), port) << platform;
    }
}

}  // namespace
