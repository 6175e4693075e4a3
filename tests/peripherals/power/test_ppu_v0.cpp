// The version-0 power policy unit: policy writes, the input handlers, the
// interrupt status and edge selection, and the configuration words after
// reset. One simulation per test case.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "power_bench.h"

namespace ppu_v0_test {
namespace {

using namespace power_test;

constexpr uint32_t kOn = 6;
// Bit 8 marks dynamic mode in both the policy and the status word, next to the mode in the low
// bits: dynamic ON is 0x106 and dynamic OFF is 0x100.
constexpr uint32_t kDynamic = 1u << 8;
constexpr uint32_t kStaticTransition = 1u << 0;
constexpr uint32_t kWakeEdge = 1u << 22;
// This and the two constants above are bits of PPU_ISR. The same position in PPU_IMR masks the
// interrupt: the reset mask 0x7A has bits 0 and 24 clear, so both kinds of transition are reported
// by default.
constexpr uint32_t kDynamicTransition = 1u << 24;

const loom::Params kStartsOn = {{"default_power_state_on", "true"}};
// With the active signal in use, an OFF policy is not carried out by the write but waits for the
// processor's standby inputs.
const loom::Params kActiveSignal = {{"default_power_state_on", "1"}, {"use_active_signal", "1"}};

TEST(PpuV0, OffWithoutTheActiveSignalPowersDownAtOnce) {
    UnitBench bench(kStartsOn);
    bench.dut.start();
    runScript([&] {
        bench.write("policy OFF", PPU_PWPR, 0);
        bench.expect("status OFF", PPU_PWSR, 0);
        bench.expect("transition interrupt", PPU_ISR, kStaticTransition);
        checkLevel("irq", Level::Asserted, bench.irq.level());
        checkLevel("powerdown", Level::Asserted, bench.powerdown.level());
        // The state is sent as a single bit at the position of the mode: 1 shifted by 0 for OFF
        // gives 0x01, and 1 shifted by 6 for ON gives 0x40.
        periph_rig::check("ppuhwstat", 0x01, bench.ppuhwstat.value());
    });
}

TEST(PpuV0, OffWithTheActiveSignalWaitsForStandbyWfi) {
    UnitBench bench(kActiveSignal);
    bench.dut.start();
    runScript([&] {
        bench.write("policy OFF", PPU_PWPR, 0);
        // The policy is stored but the transition is pending, so the status still reads ON and no
        // interrupt is raised until standbywfi arrives.
        bench.expect("still ON", PPU_PWSR, kOn);
        checkLevel("irq still released", Level::Released, bench.irq.level());
        bench.standbywfi.drive(Level::Asserted);
        bench.expect("OFF once the processor waits", PPU_PWSR, 0);
        bench.expect("transition interrupt", PPU_ISR, kStaticTransition);
        checkLevel("irq", Level::Asserted, bench.irq.level());
    });
}

TEST(PpuV0, DynamicModeWithSmpenHoldsAPendingOff) {
    UnitBench bench(kActiveSignal);
    bench.dut.start();
    runScript([&] {
        bench.write("dynamic OFF", PPU_PWPR, kDynamic);
        // The dynamic bit reaches the status at once while the mode lags behind, so the word reads
        // 0x106 and not 0x100.
        bench.expect("pending, dynamic status", PPU_PWSR, kDynamic | kOn);
        // The script has not touched smpen, so the level it starts with is enough to hold the OFF
        // back.
        bench.standbywfi.drive(Level::Asserted);
        bench.expect("held by smpen", PPU_PWSR, kDynamic | kOn);
        bench.smpen.drive(Level::Released);
        bench.expect("smpen alone completes nothing", PPU_PWSR, kDynamic | kOn);
        // A pending OFF is completed by a drive of standbywfi, not by the release of smpen. The
        // line is therefore dropped and raised again, and that new assertion finds smpen released.
        bench.standbywfi.drive(Level::Released);
        bench.standbywfi.drive(Level::Asserted);
        bench.expect("the next standbywfi completes it", PPU_PWSR, kDynamic);
        bench.expect("dynamic transition interrupt", PPU_ISR, kDynamicTransition);
        checkLevel("irq", Level::Asserted, bench.irq.level());
    });
}

TEST(PpuV0, RevisionR0p8MasksTheDynamicTransitionInterrupt) {
    UnitBench bench(loom::Params{{"default_power_state_on", "1"}, {"revision", "r0p8"}});
    bench.dut.start();
    runScript([&] {
        // The default mask 0x7A with bit 24 added, which is the dynamic transition bit.
        bench.expect("mask", PPU_IMR, 0x0100007A);
        bench.write("dynamic OFF", PPU_PWPR, kDynamic);
        bench.expect("OFF", PPU_PWSR, kDynamic);
        // A masked event is not even recorded: PPU_ISR stays 0, so software cannot find the
        // transition by polling it.
        bench.expect("no dynamic transition interrupt", PPU_ISR, 0);
        checkLevel("irq", Level::Released, bench.irq.level());
    });
}

TEST(PpuV0, InterruptStatusIsWriteOneToClear) {
    UnitBench bench(kStartsOn);
    bench.dut.start();
    runScript([&] {
        bench.write("policy OFF", PPU_PWPR, 0);
        // 0x2000 is selection 2 placed at bit 12. It makes a release of wakerequest set bit 22.
        bench.write("edge selection: release", PPU_IESR, 0x2000);
        bench.wakerequest.drive(Level::Released);
        bench.expect("two bits", PPU_ISR, kStaticTransition | kWakeEdge);
        // Only the ones written are cleared: 0x00400001 becomes 0x00400000, and irq stays asserted
        // because that is not yet zero.
        bench.write("clear bit 0", PPU_ISR, kStaticTransition);
        bench.expect("bit 22 left", PPU_ISR, kWakeEdge);
        checkLevel("irq stays while a bit is left", Level::Asserted, bench.irq.level());
        bench.write("zeros clear nothing", PPU_ISR, 0);
        bench.expect("bit 22 still", PPU_ISR, kWakeEdge);
        bench.write("clear bit 22", PPU_ISR, kWakeEdge);
        checkLevel("irq released", Level::Released, bench.irq.level());
    });
}

TEST(PpuV0, WakeRequestEdgesOfSelectionTwo) {
    UnitBench bench;
    bench.dut.start();
    runScript([&] {
        bench.write("edge selection 2", PPU_IESR, 0x2000);
        bench.wakerequest.drive(Level::Released);
        bench.expect("release sets bit 22", PPU_ISR, kWakeEdge);
        checkLevel("irq", Level::Asserted, bench.irq.level());
        // The number of drives is compared, not just the level, so the check covers what the
        // handler does to the line as well as where it ends.
        const size_t drives = bench.irq.changes.size();
        bench.wakerequest.drive(Level::Asserted);
        // The assertion takes the status bit away but does not drive irq, which stays asserted
        // with PPU_ISR at 0. The write of PPU_IESR below is what releases it.
        bench.expect("assertion clears bit 22", PPU_ISR, 0);
        periph_rig::check("irq untouched", drives, bench.irq.changes.size());
        bench.expect("not dynamic: still OFF", PPU_PWSR, 0);
        bench.write("clearing the selection", PPU_IESR, 0);
        checkLevel("releases irq", Level::Released, bench.irq.level());
    });
}

TEST(PpuV0, WakeRequestPowersUpOnlyInDynamicMode) {
    UnitBench bench;
    bench.dut.start();
    runScript([&] {
        bench.write("dynamic OFF", PPU_PWPR, kDynamic);
        bench.wakerequest.drive(Level::Asserted);
        // The request rewrites the policy register itself, from 0x100 to 0x106, so software reads
        // back a policy it never wrote.
        bench.expect("policy ON, set directly", PPU_PWPR, kDynamic | kOn);
        bench.expect("ON", PPU_PWSR, kDynamic | kOn);
        periph_rig::check("ppuhwstat", 0x40, bench.ppuhwstat.value());
        checkLevel("powered", Level::Released, bench.powerdown.level());
    });
}

TEST(PpuV0, PoliciesOtherThanOnAndOffChangeOnlyThePolicyAndDynamicStatus) {
    UnitBench bench(kStartsOn);
    bench.dut.start();
    runScript([&] {
        // The modes other than OFF (0) and ON (6). Odd ones also set the dynamic bit: mode 1 is
        // stored as 0x101 and gives status 0x106, while mode 2 is stored as 0x002 and gives 0x006.
        for (uint32_t mode : {1u, 2u, 3u, 4u, 5u, 7u}) {
            const std::string step = "mode " + std::to_string(mode);
            const size_t states = bench.ppuhwstat.changes.size();
            bench.write(step, PPU_PWPR, mode | (mode & 1 ? kDynamic : 0));
            bench.expect(step + " stored", PPU_PWPR, mode | (mode & 1 ? kDynamic : 0));
            bench.expect(step + " status", PPU_PWSR, kOn | (mode & 1 ? kDynamic : 0));
            periph_rig::check(step + " no state sent", states, bench.ppuhwstat.changes.size());
        }
        // Checked once after the loop, so it covers the end state left by all six policies.
        checkLevel("still powered", Level::Released, bench.powerdown.level());
        checkLevel("no interrupt", Level::Released, bench.irq.level());
    });
}

TEST(PpuV0, AResetWithDefaultPowerStateOn) {
    UnitBench bench(kStartsOn);
    bench.dut.start();
    runScript([&] {
        bench.expect("policy ON", PPU_PWPR, kOn);
        bench.expect("status ON", PPU_PWSR, kOn);
        checkLevel("powerdown", Level::Released, bench.powerdown.level());
        checkLevel("irq", Level::Released, bench.irq.level());
        periph_rig::check("ppuhwstat", 0x40, bench.ppuhwstat.value());
    });
}

// The configuration words after reset, for configurations of the
// HLX-200's units and the documented corner cases.
struct Configuration {
    // Becomes the suffix of the test's name, so it has to be unique in the table and hold only
    // letters, digits and underscores.
    const char* name;
    loom::Params params;
    uint32_t scsr;
    uint32_t pwcr;
};

const loom::Params kQuietUnit = {{"device_channels", "1"}, {"dynamic_off", "1"}, {"dynamic_on", "1"}};

// Takes the base set by value, so the shared constant stays as it is. Where both sets have a key,
// the value from the second wins.
loom::Params with(loom::Params params, const loom::Params& more) {
    for (const auto& [key, value] : more) params[key] = value;
    return params;
}

// clang-format off
const Configuration kConfigurations[] = {
    {"sys_ppu",      with(kQuietUnit, {{"default_power_state_on", "1"}, {"full_ret", "2"}}), 0x0041C901, 0x00010101},
    {"core_ppu",     {{"device_channels", "0"}, {"dynamic_off", "1"}, {"dynamic_on", "1"}, {"dynamic_warm_reset", "1"}, {"full_ret", "2"}, {"use_active_signal", "1"}},
                                                                                                0x00C1C900, 0x000100C1},
    {"quiet_ppu",    kQuietUnit,                                                                0x0041C101, 0x00010101},
    {"dbg_ppu",      with(kQuietUnit, {{"default_power_state_on", "1"}}),                        0x0041C101, 0x00010101},
    {"ram_ppu",      with(kQuietUnit, {{"mem_ret", "2"}}),                                      0x0041C301, 0x00010101},
    {"three_channels_logic_ret", {{"device_channels", "3"}, {"logic_ret", "2"}, {"func_ret", "2"}},
                                                                                                0x0020E103, 0x00010707},
    {"func_ret_2_mem_off_1", {{"func_ret", "2"}, {"mem_off", "1"}},                              0x0030F100, 0x00010031},
    {"defaults",     {},                                                                        0x0000C100, 0x00010001},
};
// clang-format on

class PpuV0Configuration : public ::testing::TestWithParam<Configuration> {};

TEST_P(PpuV0Configuration, ConfigurationWordsAfterReset) {
    UnitBench bench(GetParam().params);
    bench.dut.start();
    runScript([&] {
        // The rows can be compared to find a parameter's bits. Against quiet_ppu's 0x0041C101,
        // mem_ret 2 adds bit 9 and full_ret 2 adds bit 11, while default_power_state_on changes
        // neither word. The lowest digit is the number of device channels.
        bench.expect("PPU_SCSR", PPU_SCSR, GetParam().scsr);
        // Three channels give 7 in bits 2:0 and again in bits 10:8, and one channel gives 1 in
        // both. With no channels, as in core_ppu, bit 0 is still set but bits 10:8 are zero.
        bench.expect("PPU_PWCR", PPU_PWCR, GetParam().pwcr);
    });
}

// Runs the test once per table row under the row's own name, so a failure points at a
// configuration and not at an index.
INSTANTIATE_TEST_SUITE_P(Units, PpuV0Configuration, ::testing::ValuesIn(kConfigurations),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ppu_v0_test
