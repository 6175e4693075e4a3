// The matrix's request rule as a table: dependency registers and the
// domains ON, to the levels of all twelve outputs.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <utility>

#include "peripherals/power/pdcm_domains.h"

namespace pdcm_rule_test {
namespace {

using PDCM::kDomains;

// Registers after reset.
PDCM::Dependencies resetRegisters() {
    PDCM::Dependencies registers{};
    for (uint32_t row = 0; row < PDCM::kDomainCount; ++row) registers[row] = kDomains[row].resetValue;
    return registers;
}

// (domain index, register value) pairs over the reset values.
PDCM::Dependencies withRegisters(std::initializer_list<std::pair<int32_t, uint32_t>> values) {
    PDCM::Dependencies registers = resetRegisters();
    for (const auto& [index, value] : values) {
        for (uint32_t row = 0; row < PDCM::kDomainCount; ++row) {
            if (kDomains[row].index == index) registers[row] = value;
        }
    }
    return registers;
}

PDCM::DomainFlags on(std::initializer_list<int32_t> indices) {
    PDCM::DomainFlags flags{};
    for (int32_t index : indices) flags[static_cast<uint32_t>(index)] = 1;
    return flags;
}

struct RuleCase {
    const char* what;
    PDCM::Dependencies registers;
    PDCM::DomainFlags domainsOn;
    uint32_t requested;  // bit i: output i asserted
};

// The twelve output indices.
constexpr uint32_t kOutputs = 0x000F107F;

TEST(PdcmRule, RequestsWhatTheRegistersOfTheDomainsOnName) {
    const RuleCase cases[] = {
        {"reset values, nothing ON", resetRegisters(), on({}), 0},
        {"reset values, system ON: domains 0 to 6 and 12", resetRegisters(), on({0}), 0x107F},
        {"reset values, every other domain ON: their registers are 0", resetRegisters(),
         on({1, 2, 3, 4, 5, 6, 12}), 0},
        {"a domain ON names itself and 16 to 19", withRegisters({{3, 0x000F0008}}), on({3}), 0x000F0008},
        {"a register of a domain that is OFF requests nothing", withRegisters({{3, 0x000F0008}}), on({4}), 0},
        {"two domains ON: the union", withRegisters({{1, 0x00010001}, {5, 0x00020026}}), on({1, 5}),
         0x00030027},
        {"the union with the system's fixed requests", withRegisters({{0, 0x000F107F}, {6, 0x00000047}}),
         on({0, 6}), kOutputs},
        {"a state of a domain without a register requests nothing", resetRegisters(), on({7, 31}), 0},
    };
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(c.what);
        const uint32_t requested = PDCM::requestedDomains(c.registers, c.domainsOn);
        // Only the twelve outputs exist; the registers' masks keep other bits clear.
        EXPECT_EQ(requested & ~kOutputs, 0u);
        for (const auto& domain : kDomains) {
            EXPECT_EQ((requested >> domain.index) & 1, (c.requested >> domain.index) & 1) << domain.index;
        }
    }
}

}  // namespace
}  // namespace pdcm_rule_test
