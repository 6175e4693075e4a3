// What the version-0 unit's registers hold after reset where they follow its
// parameters: computed from the parameters alone, by the unit at its reset
// and by the component reference for each of the board's instances.
#pragma once

#include <cstdint>

#include "peripherals/power/ppu_parameters.h"

namespace PPUv0NS {

enum PowerMode : uint32_t {
    OFF = 0,
    MEM_RET = 1,
    LOGIC_RET = 2,
    FULL_RET = 3,
    MEM_OFF = 4,
    FUNC_RET = 5,
    ON = 6,
    WARM_RST = 7,
};

// PPU_SCSR: the device channel count in bits 3:0, bit 8 + m where mode m is
// supported, bit 16 + m where it is supported dynamically.
uint32_t configurationAfterReset(const PPUBaseNS::PowerUnitParameters& unit);
// PPU_PWCR: the device channel configuration.
uint32_t channelConfigurationAfterReset(const PPUBaseNS::PowerUnitParameters& unit);
// The policy (PPU_PWPR) and mode (PPU_PWSR): ON where the unit starts
// powered, else OFF.
uint32_t modeAfterReset(const PPUBaseNS::PowerUnitParameters& unit);
// PPU_IMR: the interrupt mask of the unit's revision.
uint32_t interruptMaskAfterReset(const PPUBaseNS::PowerUnitParameters& unit);

// The register at `offset` after reset on a unit with these parameters: one
// of the above, else its row's value.
uint32_t resetValueOf(uint32_t offset, const PPUBaseNS::PowerUnitParameters& unit);

}  // namespace PPUv0NS
