// The address tables of the secure control block's security filter: per
// platform, records searched in order, each naming the check its range gets
// and whether it is the non-secure (1) or the secure (0) alias of what lies
// behind it.
#pragma once

#include <cstdint>

namespace loom::periph::secctrl {

// Codes 2, 3, 4, 9, 10, 11 and 12 are open: nothing is checked.
enum class RegionKind : uint32_t {
    Flash = 0,
    Sram = 1,
    Open2 = 2,
    Open3 = 3,
    Open4 = 4,
    ApbWindow = 5,
    AhbWindow = 6,
    AhbSelect17 = 7,
    AhbSelect16 = 8,
    Open9 = 9,
    Open10 = 10,
    Open11 = 11,
    Open12 = 12,
    Reserved = 13,
};

struct FilterRegion {
    uint64_t low;   // inclusive
    uint64_t high;  // inclusive
    uint8_t alias;  // 1 non-secure, 0 secure
    RegionKind kind;
};

constexpr uint8_t SECURE_ALIAS = 0;
constexpr uint8_t NONSECURE_ALIAS = 1;

// The first record of `platformType`'s table (0 to 4) that holds
// `address`; beyond the tables (above 0xFFFFFFFF) a reserved region with
// the secure alias.
FilterRegion findFilterRegion(uint32_t platformType, uint64_t address);

}  // namespace loom::periph::secctrl
