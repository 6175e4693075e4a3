// The power dependency control matrix through its bus port, its state inputs
// and its published request outputs. One simulation per test case.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

#include "power_bench.h"

namespace pdcm_test {
namespace {

using namespace power_test;

// An offset is 0x200 plus four times the domain index: 0x20C is domain 3 and 0x24C domain 19. By
// the same rule 0x21C would be domain 7, which has no register.
enum : uint64_t { DEP_SYS = 0x200, DEP_CPU0CORE = 0x204, DEP_SRAM0 = 0x20C, DEP_CC = 0x230, DEP_19 = 0x24C };

// The position in this list is the bit number in requested(), and it must match the domain index,
// since the tests compare those bits with register values. Domain 12 is not in the list.
constexpr const char* kOutputs[] = {
    "pd_sys_powerrequest",   "pd_cpu0core_powerrequest", "pd_cpu1core_powerrequest", "pd_sram0_powerrequest",
    "pd_sram1_powerrequest", "pd_sram2_powerrequest",    "pd_sram3_powerrequest"};
constexpr size_t kOutputCount = std::size(kOutputs);

class MatrixBench {
public:
    // Connects the outputs but does not start the matrix, so a test can look at the registers as
    // construction left them.
    explicit MatrixBench(const loom::Params& params = {})
        : dut(ZRK_TQB2_Tessel_Z44_UVO_NMS::create_PDCM_factory(), "top:pdcm", params,
              zrk_test::simulationEngine()),
          bus("top:cpu", dut.port("qfxbus_s")),
          sysState(dut.port("pd_sys_hwstate")),
          sram0State(dut.port("combinedpd_sram0_hwstate")) {
        for (size_t i = 0; i < kOutputCount; ++i) dut.port(kOutputs[i])->connectTo(&outputs[i].port());
    }

    // How often each output was driven so far.
    std::array<size_t, kOutputCount> drives() const {
        // A snapshot by value: a test keeps the old counts and compares them after the next step.
        std::array<size_t, kOutputCount> counts{};
        for (size_t i = 0; i < kOutputCount; ++i) counts[i] = outputs[i].changes.size();
        return counts;
    }
    // Bit i: output i asserted.
    uint32_t requested() const {
        // Takes the last level of each probe, so it tells what is requested now and not how it
        // came about.
        uint32_t bits = 0;
        for (size_t i = 0; i < kOutputCount; ++i)
            bits |= (outputs[i].level() == Level::Asserted ? 1u : 0u) << i;
        return bits;
    }
    // Demands exactly one more drive per output, so both a skipped output and one driven twice
    // fail. The output's name in the step text tells which.
    void expectDrivenOnceMore(const std::string& step, const std::array<size_t, kOutputCount>& before) {
        const std::array<size_t, kOutputCount> after = drives();
        for (size_t i = 0; i < kOutputCount; ++i)
            periph_rig::check(step + " " + kOutputs[i], before[i] + 1, after[i]);
    }

    // The other members take ports of this one or are connected to them, so it comes first and is
    // destroyed last.
    periph_rig::ComponentUnderTest dut;
    periph_rig::ScriptedMaster bus;
    std::array<periph_rig::SignalProbe, kOutputCount> outputs;
    periph_rig::InputDriver<loom::ValuePort> sysState;
    periph_rig::InputDriver<loom::ValuePort> sram0State;
};

TEST(Pdcm, ResetReleasesEveryPublishedOutput) {
    MatrixBench bench;
    bench.dut.start();
    for (const periph_rig::SignalProbe& output : bench.outputs) {
        // Exactly one change: start drives the released level once, and connecting adds nothing.
        ASSERT_EQ(output.changes.size(), 1u);
        EXPECT_EQ(output.changes[0].second, Level::Released);
    }
}

TEST(Pdcm, RegistersKeepTheirFixedBitsAndMasks) {
    MatrixBench bench;
    runScript([&] {
        // Bits 1 to 6 and 12 are fixed ones and are there from construction. Reset adds bit 0,
        // which can be cleared by a write, as the write of 0 below shows.
        bench.bus.readChecked("DEP_SYS after construction", {DEP_SYS}, 0x107E);
        // Started inside the script because the read before it must see the register ahead of the
        // reset.
        bench.dut.start();
        bench.bus.readChecked("DEP_SYS after reset", {DEP_SYS}, 0x107F);
        bench.bus.writeChecked("DEP_SYS 0", {DEP_SYS}, 0);
        bench.bus.readChecked("fixed ones stay", {DEP_SYS}, 0x107E);
        bench.bus.writeChecked("DEP_SYS all ones", {DEP_SYS}, 0xFFFFFFFF);
        // The mask lets bits 16 to 19 through as well: 0x107F with 0x000F0000 gives 0x000F107F.
        bench.bus.readChecked("masked", {DEP_SYS}, 0x000F107F);
        bench.bus.writeChecked("DEP_SRAM0 all ones", {DEP_SRAM0}, 0xFFFFFFFF);
        bench.bus.readChecked("DEP_SRAM0 names 0 to 3 and 16 to 19", {DEP_SRAM0}, 0x000F000F);
        bench.bus.writeChecked("DEP_19 all ones", {DEP_19}, 0xFFFFFFFF);
        bench.bus.readChecked("DEP_19", {DEP_19}, 0x000F0001);
        bench.bus.writeChecked("DEP_CC all ones", {DEP_CC}, 0xFFFFFFFF);
        // The register accepts the write without an error but none of the bits stick. An offset
        // without a register reads 0 in the same way.
        bench.bus.readChecked("DEP_CC stays 0", {DEP_CC}, 0);
        bench.bus.readChecked("an offset without a register", {0x21C}, 0);
        bench.bus.readChecked("byte read", {DEP_SYS, 1}, 0, qfx::Tx_Result::ABORT);
        bench.bus.writeChecked("misaligned write", {DEP_SYS + 2}, 0, qfx::Tx_Result::ABORT);
        // The register held its full mask before the refused write of 0, so a write that had gone
        // through would show as cleared bits.
        bench.bus.readChecked("refused write changed nothing", {DEP_SYS}, 0x000F107F);
    });
}

// The outputs are driven again after a write even if no register changed. DEP_SYS names domains 0
// to 6 after reset, yet nothing is requested, because no domain is ON.
TEST(Pdcm, WritesWithoutARegisterStillDriveEveryOutput) {
    MatrixBench bench;
    bench.dut.start();
    runScript([&] {
        auto before = bench.drives();
        bench.bus.writeChecked("DEP_CC", {DEP_CC}, 0xFFFFFFFF);
        bench.expectDrivenOnceMore("after DEP_CC", before);
        before = bench.drives();
        bench.bus.writeChecked("0x21C", {0x21C}, 0xFFFFFFFF);
        bench.expectDrivenOnceMore("after 0x21C", before);
        periph_rig::check("nothing requested", 0, bench.requested());
    });
}

TEST(Pdcm, TheSystemOnRequestsItsDependenciesAndARepeatRedrivesThem) {
    MatrixBench bench;
    bench.dut.start();
    runScript([&] {
        // 0x40 is the ON state for the default unit version. DEP_SYS then holds 0x107F, whose bits
        // 0 to 6 are the published outputs, hence 0x7F.
        bench.sysState.drive(0x40u);
        periph_rig::check("system ON requests 0 to 6", 0x7F, bench.requested());
        const auto before = bench.drives();
        bench.sysState.drive(0x40u);
        // An unchanged state is not filtered out: the same levels go out once more.
        bench.expectDrivenOnceMore("repeat", before);
        periph_rig::check("same levels", 0x7F, bench.requested());
        bench.bus.writeChecked("DEP_SRAM0 names cpu0", {DEP_SRAM0}, 0x2);
        // With the system OFF its register no longer counts, and sram0 is not ON yet, so the
        // request written for it has no effect until the next drive.
        bench.sysState.drive(0x01u);
        periph_rig::check("system OFF: nothing", 0, bench.requested());
        bench.sram0State.drive(0x40u);
        // DEP_SRAM0 was set to 0x2, which is bit 1, the cpu0 output. Sram0 does not request
        // itself, as its own bit 3 is clear.
        periph_rig::check("sram0 ON requests cpu0", 0x2, bench.requested());
    });
}

struct VersionCase {
    const char* name;
    // Text, because it is handed on as the value of the ppu_version parameter.
    const char* version;
    unsigned int state;
    uint32_t requested;
};

class PdcmVersion : public ::testing::TestWithParam<VersionCase> {};

// Driving an input updates the outputs within the call, so no simulation is run here and the cases
// need no script.
TEST_P(PdcmVersion, TheOnStateDependsOnTheUnitVersion) {
    MatrixBench bench(loom::Params{{"ppu_version", GetParam().version}});
    bench.dut.start();
    bench.sysState.drive(GetParam().state);
    EXPECT_EQ(bench.requested(), GetParam().requested);
}

// The two state codes swap roles: version 0 takes 0x40 as ON and version 1 takes 0x100, and the
// other code requests nothing. The last argument names the cases by their text, which must hold
// only letters, digits and underscores for gtest.
INSTANTIATE_TEST_SUITE_P(States, PdcmVersion,
                         ::testing::Values(VersionCase{"v0_0x100_is_not_on", "0", 0x100, 0},
                                           VersionCase{"v0_0x40_is_on", "0", 0x40, 0x7F},
                                           VersionCase{"v1_0x40_is_not_on", "1", 0x40, 0},
                                           VersionCase{"v1_0x100_is_on", "1", 0x100, 0x7F}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pdcm_test
