// The matrix wired both ways to four version-0 units in dynamic mode: each
// unit's state into the matrix, the matrix's requests into the units'
// wakerequest. The units' power-ups answer the matrix's requests while it is
// driving them; the whole exchange must settle on a simulation thread's own
// stack. One simulation per process.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "power_bench.h"

namespace power_loop_test {
namespace {

using namespace power_test;

struct Domain {
    const char* unit;
    const char* stateInput;
    const char* requestOutput;
};

// The system domain starts ON; with the matrix's reset values it requests
// the other three.
constexpr Domain kDomains[] = {
    {"top:sys_ppu", "pd_sys_hwstate", "pd_sys_powerrequest"},
    {"top:cpu0core_ppu", "pd_cpu0core_hwstate", "pd_cpu0core_powerrequest"},
    {"top:cpu1core_ppu", "pd_cpu1core_hwstate", "pd_cpu1core_powerrequest"},
    {"top:ram0_ppu", "combinedpd_sram0_hwstate", "pd_sram0_powerrequest"},
};
constexpr size_t kDomainCount = std::size(kDomains);

constexpr uint32_t kDynamic = 0x100;
constexpr uint32_t kOn = 6;
// Generous: a settled exchange drives each output a handful of times.
constexpr size_t kDriveBound = 16;

TEST(PowerLoop, DynamicUnitsAndTheMatrixSettleWithEveryRequestedUnitOn) {
    zrk_test::ComponentTree tree;
    loom::ComponentBase& matrix =
        tree.instantiate(ZRK_TQB2_Tessel_Z44_UVO_NMS::create_PDCM_factory(), "top:pdcm");
    std::array<PPUv0NS::PPUv0*, kDomainCount> units{};
    std::array<periph_rig::SignalProbe, kDomainCount> requests;
    for (size_t i = 0; i < kDomainCount; ++i) {
        const loom::Params params = {{"default_power_state_on", i == 0 ? "1" : "0"}};
        loom::ComponentBase& unit =
            tree.instantiate(ZRK_TQB2_Tessel_Z44_UVO_NMS::create_PPUv0_factory(), kDomains[i].unit, params);
        units[i] = dynamic_cast<PPUv0NS::PPUv0*>(&unit);
        ASSERT_NE(units[i], nullptr);
        unit.findPort("ppuhwstat")->connectTo(matrix.findPort(kDomains[i].stateInput));
        loom::Port* output = matrix.findPort(kDomains[i].requestOutput);
        output->connectTo(unit.findPort("wakerequest"));
        output->connectTo(&requests[i].port());
    }
    tree.start();

    runScript([&] {
        for (periph_rig::SignalProbe& probe : requests) probe.changes.clear();
        units[0]->writeRegister(0x000, kDynamic | kOn);
        for (size_t i = 1; i < kDomainCount; ++i) units[i]->writeRegister(0x000, kDynamic);
        for (size_t i = 0; i < kDomainCount; ++i) {
            const std::string unit = kDomains[i].unit;
            periph_rig::check(unit + " ON in dynamic mode", kDynamic | kOn, units[i]->readRegister(0x004));
            checkLevel(unit + " requested", Level::Asserted, requests[i].level());
            if (requests[i].changes.size() > kDriveBound)
                periph_rig::fail(unit + " request",
                                 "driven " + std::to_string(requests[i].changes.size()) + " times");
        }
    });
}

}  // namespace
}  // namespace power_loop_test
