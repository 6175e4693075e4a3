// The Tarn maps of the secure control block: the interrupt inputs with
// their enables, status and clear registers and combined outputs, the
// peripheral protection words with the expansion disable masks, the DMA
// security of NSMSCEXP, the response configuration, the identification
// registers, and the non-secure-callable records the attribution unit then
// answers.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bus/bridge/idau_region.h"
#include "securectrl_bench.h"

namespace {

using namespace securectrl_test;
using Input = periph_rig::InputDriver<ZRK_TQB2_Tessel_Z44_UVO_NMS::StateSignal_45>;

// Drives the interrupt inputs and writes the registers of the two Tarn maps, then checks the
// stored words, the outputs sent and the attribution records written. Most tests use the TarnMaps
// fixture, whose set and get go through the secure map and setNs and getNs through the non-secure
// one, both onto the same block. That sharing matters for the protection words, where a privilege
// output depends on the security word written through the secure map. Tests that need parameters,
// or no attribution unit, build their own component.
const std::vector<SignalState> kSetSent = {SignalState::Asserted};
const std::vector<SignalState> kClearSent = {SignalState::Released};
const std::vector<SignalState> kSetThenClear = {SignalState::Asserted, SignalState::Released};

// Each test gets a new bench with default parameters, so registers start at reset and no order
// between the tests is needed.
struct TarnMaps : ::testing::Test {
    void set(uint32_t offset, uint32_t value) { bench.set(bench.tarnSecure, offset, value); }
    uint32_t get(uint32_t offset) { return bench.get(bench.tarnSecure, offset); }
    void setNs(uint32_t offset, uint32_t value) { bench.set(bench.tarnNonSecure, offset, value); }
    uint32_t getNs(uint32_t offset) { return bench.get(bench.tarnNonSecure, offset); }

    SecureCtrlBench bench;
};

TEST_F(TarnMaps, MpcInputsAreRecordedAndCombined) {
    Input mpc3(bench.dut.port("mpc_in[3]"));
    mpc3.drive(SignalState::Asserted);
    // Input 3 is recorded as bit 3, which gives 0x8. No enable was written first, unlike for the
    // ppc_in inputs.
    EXPECT_EQ(get(sc::SECMPCINTSTATUS), 0x8u);
    EXPECT_EQ(mpc3.read(), SignalState::Asserted) << "the input answers what it recorded";
    EXPECT_EQ(bench.sent("mpc_out"), kSetSent);
    mpc3.drive(SignalState::Released);
    EXPECT_EQ(get(sc::SECMPCINTSTATUS), 0u);
    // Releasing the only recorded input releases the combined output too; both sends are in the
    // history because the probes were not cleared.
    EXPECT_EQ(bench.sent("mpc_out"), kSetThenClear);
}

TEST_F(TarnMaps, PpcInputsNeedTheirEnableAndClear) {
    Input ppc0(bench.dut.port("ppc_in[0]"));
    // With its enable still 0 the input is not recorded, and nothing is sent on ppc_out.
    ppc0.drive(SignalState::Asserted);
    EXPECT_EQ(get(sc::SECPPCINTSTAT), 0u);
    EXPECT_TRUE(bench.sent("ppc_out").empty());
    set(sc::SECPPCINTEN, 0x1);
    EXPECT_EQ(get(sc::SECPPCINTSTAT), 0u) << "dropped, not held";
    // The write to the enable register itself sent the combined level, which is Released since no
    // status bit is set.
    EXPECT_EQ(bench.sent("ppc_out"), kClearSent);
    // The input has to be driven again even though it was never released: the block acts on each
    // send, not on a level it remembers.
    ppc0.drive(SignalState::Asserted);
    EXPECT_EQ(get(sc::SECPPCINTSTAT), 1u);
    EXPECT_EQ(bench.signal("ppc_out").level(), SignalState::Asserted);
    bench.clearProbes();
    set(sc::SECPPCINTCLR, 0x1);
    EXPECT_EQ(get(sc::SECPPCINTSTAT), 0u);
    EXPECT_EQ(get(sc::SECPPCINTCLR), 0u);
    // The single clear write is expected to send Released twice, so this line fails if the number
    // of sends changes.
    EXPECT_EQ(bench.sent("ppc_out"),
              (std::vector<SignalState>{SignalState::Released, SignalState::Released}));
    set(sc::SECPPCINTEN, 0xFFFFFFFF);
    // Only the bits of 0x00F000F3 can be enabled; the others read as zero.
    EXPECT_EQ(get(sc::SECPPCINTEN), 0x00F000F3u);
}

TEST_F(TarnMaps, MscInputsZeroToFifteenAreRecordedInTheUpperHalf) {
    set(sc::SECMSCINTEN, 0xFFFFFFFF);
    EXPECT_EQ(get(sc::SECMSCINTEN), 0xFFFF0000u);
    set(sc::SECMSCINTEN, 0x00040000);
    // Input 2 maps to bit 16 + 2, which is 0x00040000, the one bit enabled above. The driver is a
    // temporary, gone after this statement, and the recorded bit must outlive it.
    Input(bench.dut.port("msc_in[2]")).drive(SignalState::Asserted);
    Input(bench.dut.port("msc_in[20]")).drive(SignalState::Asserted);
    // Input 3 would be bit 19, which is not enabled, so the status below still shows bit 18 alone.
    Input(bench.dut.port("msc_in[3]")).drive(SignalState::Asserted);
    EXPECT_EQ(get(sc::SECMSCINTSTAT), 0x00040000u);
    EXPECT_EQ(bench.signal("msc_out").level(), SignalState::Asserted);
    set(sc::SECMSCINTCLR, 0x00040000);
    EXPECT_EQ(get(sc::SECMSCINTSTAT), 0u);
    EXPECT_EQ(bench.signal("msc_out").level(), SignalState::Released);
}

TEST_F(TarnMaps, BridgeInputsAreNotRecorded) {
    set(sc::BRGINTEN, 0xFFFFFFFF);
    EXPECT_EQ(get(sc::BRGINTEN), 0xFFFF0000u);
    set(sc::BRGINTEN, 0x00010000);
    bench.clearProbes();
    // The enabled input makes the block send brg_out, but with no status bit recorded the level
    // sent is Released.
    Input(bench.dut.port("brg_in[16]")).drive(SignalState::Asserted);
    EXPECT_EQ(get(sc::BRGINTSTAT), 0u);
    EXPECT_EQ(bench.sent("brg_out"), kClearSent);
    Input(bench.dut.port("brg_in[17]")).drive(SignalState::Asserted);
    // The history still has one entry, so the input that is not enabled caused no send.
    EXPECT_EQ(bench.sent("brg_out"), kClearSent) << "not enabled";
}

TEST(TarnExpansion, DisableMasksAndTheUnprivilegedPorts) {
    // A set bit in a disable mask removes that bit from the word: 0xFFFF without 0x00FF leaves
    // 0xFF00 in APB word 2, and 0xFFFF without 0xF000 leaves 0x0FFF in AHB word 1.
    SecureCtrlBench bench(loom::Params{{"APBPPCEXP_DIS2", "0x00FF"}, {"AHBPPCEXP_DIS1", "0xF000"}});
    // The expansion words are four bytes apart, so + 8 reaches word 2 and, further down, + 4
    // reaches word 1.
    bench.set(bench.tarnSecure, sc::APBNSPPCEXP0 + 8, 0xFFFF);
    EXPECT_EQ(bench.get(bench.tarnSecure, sc::APBNSPPCEXP0 + 8), 0xFF00u);
    EXPECT_EQ(bench.value("apbnsppcexp[2]").value(), 0xFF00u);
    bench.set(bench.tarnSecure, sc::APBSPPPCEXP0 + 8, 0xFFFF);
    EXPECT_EQ(bench.get(bench.tarnSecure, sc::APBSPPPCEXP0 + 8), 0xFF00u);
    // A write through the secure map sends only the bits of ports that are secure. All of 0xFF00
    // was made non-secure above, so the result is 0; the first 0 comes from reset.
    EXPECT_EQ(bench.sentValues("apbpppcexp[2]"), (std::vector<uint32_t>{0, 0}));
    bench.set(bench.tarnNonSecure, sc::APBNSPPPCEXP0 + 8, 0xFFFF);
    // The non-secure write sends the bits of non-secure ports: 0xFFFF is masked to 0xFF00, and all
    // of those are non-secure.
    EXPECT_EQ(bench.sentValues("apbpppcexp[2]").back(), 0xFF00u);
    bench.set(bench.tarnSecure, sc::AHBNSPPCEXP0 + 4, 0x00FF);
    bench.set(bench.tarnSecure, sc::AHBSPPPCEXP0 + 4, 0xFFFFFFFF);
    EXPECT_EQ(bench.sentValues("ahbnsppcexp[1]"), std::vector<uint32_t>{0x00FF});
    // The stored word is 0x0FFF and ports 0x00FF are non-secure, which leaves 0x0F00 for the
    // secure side. No zero precedes it, as this output sends nothing at reset.
    EXPECT_EQ(bench.sentValues("ahbpppcexp[1]"), std::vector<uint32_t>{0x0F00});
    bench.set(bench.tarnNonSecure, sc::AHBNSPPPCEXP0 + 4, 0xFFFF);
    EXPECT_EQ(bench.get(bench.tarnNonSecure, sc::AHBNSPPPCEXP0 + 4), 0x0FFFu);
    // 0x0FFF limited to the non-secure ports 0x00FF. The 0x0F00 sent by the secure write is not
    // merged in.
    EXPECT_EQ(bench.sentValues("ahbpppcexp[1]").back(), 0x00FFu);
    EXPECT_TRUE(bench.sentValues("ahbnsppcexp[0]").empty());
}

TEST_F(TarnMaps, SubsystemWordsAndAlwaysZeroWords) {
    set(sc::APBNSPPC0, 0xFF);
    set(sc::APBNSPPC1, 0xFF);
    EXPECT_EQ(bench.sentValues("apbnsppc0"), std::vector<uint32_t>{0x7});
    EXPECT_EQ(bench.sentValues("apbnsppc1"), std::vector<uint32_t>{0x1});
    set(sc::APBSPPPC0, 0xFF);
    EXPECT_EQ(get(sc::APBSPPPC0), 0x7u);
    // The register keeps 0x7, but all three ports were made non-secure above, so the secure write
    // sends 0. The later non-secure write of 0x3 gets through.
    EXPECT_EQ(bench.sentValues("apbpppc0"), std::vector<uint32_t>{0});
    setNs(sc::APBNSPPPC0, 0x3);
    EXPECT_EQ(bench.sentValues("apbpppc0").back(), 0x3u);
    setNs(sc::APBNSPPPC1, 0xFF);
    EXPECT_EQ(getNs(sc::APBNSPPPC1), 0x1u);
    for (uint32_t offset : {sc::AHBNSPPC0, sc::AHBSPPPC0}) {
        set(offset, 0xFFFFFFFF);
        EXPECT_EQ(get(offset), 0u);
    }
    setNs(sc::AHBNSPPPC0, 0xFFFFFFFF);
    EXPECT_EQ(getNs(sc::AHBNSPPPC0), 0u);
    EXPECT_EQ(get(0x018), 0u);
}

TEST_F(TarnMaps, NsmscexpDrivesTheFourDmaLines) {
    bench.clearProbes();
    set(sc::NSMSCEXP, 0x00050000);
    EXPECT_EQ(get(sc::NSMSCEXP), 0x00050000u);
    EXPECT_EQ(bench.sent("dma0_secure"), kClearSent);
    EXPECT_EQ(bench.sent("dma1_secure"), kSetSent);
    EXPECT_EQ(bench.sent("dma2_secure"), kClearSent);
    EXPECT_EQ(bench.sent("dma3_secure"), kSetSent);
}

TEST_F(TarnMaps, SecrespcfgKeepsBitZero) {
    set(sc::SECRESPCFG, 3);
    EXPECT_EQ(get(sc::SECRESPCFG), 1u);
    // A single entry: the masked value 1 is sent, and nothing was sent at reset.
    EXPECT_EQ(bench.sentValues("security_resp"), std::vector<uint32_t>{1});
}

TEST_F(TarnMaps, IdentificationIsStoredAndReadOnly) {
    struct Row {
        bool secureMap;
        uint32_t offset;
        uint32_t value;
    };
    const Row rows[] = {
        {true, 0xFE0, 0x52},  {true, 0xFE4, 0x78},  {true, 0xFE8, 0x2A},  {true, 0xFD0, 0x05},
        {true, 0xFD4, 0},     {true, 0xFF0, 0x0D},  {true, 0xFF4, 0xF0},  {true, 0xFF8, 0x05},
        {true, 0xFFC, 0xB1},  {false, 0xFE0, 0x53}, {false, 0xFE8, 0x0A}, {false, 0xFEC, 0x00},
        {false, 0xFFC, 0xB1},
    };
    for (const Row& row : rows) {
        periph_rig::ScriptedMaster& map = row.secureMap ? bench.tarnSecure : bench.tarnNonSecure;
        // All ones are written first, so a writable bit would show up in the read that follows.
        // The two maps also differ in their first word, 0x52 against 0x53.
        bench.set(map, row.offset, 0xFFFFFFFF);
        EXPECT_EQ(bench.get(map, row.offset), row.value) << std::hex << row.offset;
    }
}

// Region 1 (0x10000000 to 0x1FFFFFFF) and region 3 (0x30000000 to
// 0x3FFFFFFF): region number, valid, secure, and the flag in bit 10.
TEST(TarnIdau, ResetAndNsccfgWriteTheRecords) {
    SecureCtrlBench bench(loom::Params{{"NSC_CFG_0", "true"}});
    EXPECT_EQ(bench.idauWrites.bases, (std::vector<uint64_t>{0x10000000, 0x30000000}));
    // NSC_CFG_0 sets the flag for region 1 only: 0x501 contains 0x400, while region 3 starts as
    // 0x103 without it.
    EXPECT_EQ(bench.idauRecord(0x10000000).attributes, 0x501u);
    EXPECT_EQ(bench.idauRecord(0x1FFFFFFF).limit, 0x1FFFFFFFu);
    EXPECT_EQ(bench.idauRecord(0x30000000).attributes, 0x103u);
    EXPECT_EQ(bench.get(bench.tarnSecure, sc::NSCCFG), 0u) << "whatever the parameters";
    bench.idauWrites.bases.clear();
    bench.set(bench.tarnSecure, sc::NSCCFG, 1);
    EXPECT_EQ(bench.idauWrites.bases, std::vector<uint64_t>{0x10000000});
    bench.set(bench.tarnSecure, sc::NSCCFG, 3);
    // The list was not cleared since the write of 1, so the first entry is from that write. Going
    // from 1 to 3 changes bit 1 alone and adds only region 3.
    EXPECT_EQ(bench.idauWrites.bases, (std::vector<uint64_t>{0x10000000, 0x30000000}));
    // 0x103 with the flag 0x400 added gives 0x503.
    EXPECT_EQ(bench.idauRecord(0x30000000).attributes, 0x503u);
    EXPECT_EQ(bench.idauRecord(0x10000000).attributes, 0x501u);
    EXPECT_EQ(bench.get(bench.tarnSecure, sc::NSCCFG), 3u);
    bench.set(bench.tarnSecure, sc::NSCCFG, 0xFFFFFFFF);
    // Only two bits are kept, so all ones equals the stored 3 and no record is written again.
    EXPECT_EQ(bench.idauWrites.bases.size(), 2u) << "no bit changed";
}

TEST(TarnIdau, NothingIsWrittenWithoutTheAttributionUnit) {
    // Built by hand instead of through the bench, so that no attribution unit is connected. The
    // scheduler is declared before the component and is therefore destroyed after it.
    zrk_test::FakeScheduler scheduler;
    periph_rig::ComponentUnderTest dut(ZRK_TQB2_Tessel_Z44_UVO_NMS::create_TQB2_SecureCtrl_factory(),
                                       "top:alone", {}, zrk_test::FakeScheduler::context());
    dut.start();
    periph_rig::ScriptedMaster tarn("top:cpu", dut.port("qfxbus_secure_tarnss"));
    // The write that would update a record must still complete and be stored when there is no unit
    // to receive it.
    tarn.writeChecked("NSCCFG", reg(sc::NSCCFG), 1);
    tarn.readChecked("stored", reg(sc::NSCCFG), 1);
}

}  // namespace
