// The power domains of the dependency matrix as rows of data: each domain's
// dependency register (at 0x200 + 4 x index) with its write rule and its two
// initial values, and the names of its state input and request output.
#pragma once

#include <array>
#include <cstdint>

namespace PDCM {

struct DomainRow {
    int32_t index;
    const char* registerName;
    // A write of v stores (v & writeMask) | fixedOnes.
    uint32_t writeMask;
    uint32_t fixedOnes;
    uint32_t constructionValue;
    uint32_t resetValue;
    const char* stateInput;     // null: the domain reports no state
    const char* requestOutput;  // null: created but not published
};

inline constexpr uint64_t kFirstRegisterOffset = 0x200;

constexpr uint64_t registerOffset(int32_t index) {
    return kFirstRegisterOffset + 4 * static_cast<uint64_t>(index);
}

// clang-format off
inline constexpr DomainRow kDomains[] = {
    {0,  "DEP_SYS",      0x000F0001, 0x0000107E, 0x0000107E, 0x0000107F, "pd_sys_hwstate",           "pd_sys_powerrequest"},
    {1,  "DEP_CPU0CORE", 0x000F0001, 0,          0,          0,          "pd_cpu0core_hwstate",      "pd_cpu0core_powerrequest"},
    {2,  "DEP_CPU1CORE", 0x000F0001, 0,          0,          0,          "pd_cpu1core_hwstate",      "pd_cpu1core_powerrequest"},
    {3,  "DEP_SRAM0",    0x000F000F, 0,          0,          0,          "combinedpd_sram0_hwstate", "pd_sram0_powerrequest"},
    {4,  "DEP_SRAM1",    0x000F0017, 0,          0,          0,          "combinedpd_sram1_hwstate", "pd_sram1_powerrequest"},
    {5,  "DEP_SRAM2",    0x000F0027, 0,          0,          0,          "combinedpd_sram2_hwstate", "pd_sram2_powerrequest"},
    {6,  "DEP_SRAM3",    0x000F0047, 0,          0,          0,          "combinedpd_sram3_hwstate", "pd_sram3_powerrequest"},
    {12, "DEP_CC",       0,          0,          0,          0,          "pd_sb_hwstate",            nullptr},
    {16, "DEP_16",       0x000F0001, 0,          0,          0,          nullptr,                    nullptr},
    {17, "DEP_17",       0x000F0001, 0,          0,          0,          nullptr,                    nullptr},
    {18, "DEP_18",       0x000F0001, 0,          0,          0,          nullptr,                    nullptr},
    {19, "DEP_19",       0x000F0001, 0,          0,          0,          nullptr,                    nullptr},
};
// clang-format on

inline constexpr uint32_t kDomainCount = sizeof kDomains / sizeof kDomains[0];
// Domains that report their state.
inline constexpr uint32_t kStateInputCount = 8;
// Domain indices lie below this.
inline constexpr uint32_t kIndexLimit = 32;

// The dependency register of each row of kDomains, and the ON flag of each
// domain index.
using Dependencies = std::array<uint32_t, kDomainCount>;
using DomainFlags = std::array<uint8_t, kIndexLimit>;

// The request rule: bit i of the result is set (domain i's power requested)
// exactly when some domain d is ON and bit i is set in d's register.
uint32_t requestedDomains(const Dependencies& dependencies, const DomainFlags& domainOn);

}  // namespace PDCM
