// The attribution unit's 32-byte region record: what a read of the unit
// returns and what a write to it supplies, four little-endian 64-bit words.
#pragma once

#include <cstdint>

namespace qfx {

struct IDAURegion {
    // Bits of `attributes` above the region number (bits 0-7).
    static constexpr uint64_t REGION_MASK = 0xFF;
    static constexpr uint64_t VALID = 1u << 8;
    static constexpr uint64_t NON_SECURE = 1u << 9;
    static constexpr uint64_t NON_SECURE_CALLABLE = 1u << 10;
    static constexpr uint64_t EXEMPT = 1u << 11;
    // Records cover whole 32-byte blocks.
    static constexpr uint64_t BLOCK_MASK = 0x1F;

    uint64_t base = 0;
    uint64_t limit = 0;  // inclusive
    uint64_t attributes = 0;
    uint64_t reserved = 0;

    bool matches(uint64_t address) const { return base <= address && address <= limit; }
};
static_assert(sizeof(IDAURegion) == 32, "the bus carries the record as it is");

}  // namespace qfx
