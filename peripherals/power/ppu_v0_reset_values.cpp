/*
 * Derives reset words from the unit's parameters alone and keeps no state. resetValueOf picks the
 * computation by offset and falls back to the register's row for the rest. With no device
 * channels, the channel configuration is built from the dynamic-support bits of the configuration
 * word, so a change to the support table changes both registers.
 */
#include "peripherals/power/ppu_v0_reset_values.h"

#include <algorithm>

#include "peripherals/power/ppu_v0_register_rows.h"

namespace PPUv0NS {
namespace {

constexpr uint32_t kMaxDeviceChannels = 8;

}  // namespace

uint32_t configurationAfterReset(const PPUBaseNS::PowerUnitParameters& unit) {
    const bool pChannel = unit.device_channels == 0;
    const bool dynamicRetention = unit.func_ret == 2;
    struct SupportBit {
        unsigned bit;
        bool set;
    };
    // Logic retention counts only without device channels, and the dynamic retention bits need
    // func_ret to be exactly 2: mem_ret 1 with func_ret 2 sets bits 9, 13, 17 and 21.
    const SupportBit bits[] = {
        {8, true},
        {9, unit.mem_ret != 0},
        {10, unit.logic_ret != 0 && pChannel},
        {11, unit.full_ret != 0},
        {12, unit.mem_off != 0},
        {13, unit.func_ret != 0},
        {14, true},
        {15, true},
        {16, unit.dynamic_off},
        {17, unit.mem_ret != 0 && dynamicRetention},
        {18, unit.logic_ret != 0 && pChannel && dynamicRetention},
        {19, unit.full_ret != 0 && dynamicRetention},
        {20, unit.mem_off != 0 && dynamicRetention},
        {21, dynamicRetention},
        {22, unit.dynamic_on},
        {23, unit.dynamic_warm_reset && pChannel},
    };
    uint32_t word = unit.device_channels & 0xF;
    for (const SupportBit& b : bits) {
        if (b.set) word |= 1u << b.bit;
    }
    return word;
}

uint32_t channelConfigurationAfterReset(const PPUBaseNS::PowerUnitParameters& unit) {
    // The shift brings bits 17 to 23 down to 1 to 7; 0xFE drops dynamic off, as bit 0 is set
    // regardless. If bit 21 is the only one of them set, the result is 0x10021.
    if (unit.device_channels == 0) return 0x10001 | ((configurationAfterReset(unit) >> 16) & 0xFE);
    // The factory's range ends at 8; a larger value from a bare property map
    // configures 8 channels rather than shifting beyond the word.
    const uint32_t channels = std::min(unit.device_channels, kMaxDeviceChannels);
    // Three channels give lanes 0x7 and the word 0x10707.
    const uint32_t lanes = (1u << channels) - 1;
    return lanes | (lanes << 8) | 0x10000;
}

uint32_t modeAfterReset(const PPUBaseNS::PowerUnitParameters& unit) {
    return unit.default_power_state_on ? ON : OFF;
}

uint32_t interruptMaskAfterReset(const PPUBaseNS::PowerUnitParameters& unit) {
    return unit.revision == "r0p8" ? 0x0100007A : 0x0000007A;
}

uint32_t resetValueOf(uint32_t offset, const PPUBaseNS::PowerUnitParameters& unit) {
    switch (offset) {
        case PPU_PWPR:
        case PPU_PWSR:
            return modeAfterReset(unit);
        case PPU_SCSR:
            return configurationAfterReset(unit);
        case PPU_PWCR:
            return channelConfigurationAfterReset(unit);
        case PPU_IMR:
            return interruptMaskAfterReset(unit);
        default: {
            // An offset without a row yields 0.
            const loom::RegisterRow* row = kPpuV0RegisterTable.find(offset);
            return row ? row->reset : 0;
        }
    }
}

}  // namespace PPUv0NS
