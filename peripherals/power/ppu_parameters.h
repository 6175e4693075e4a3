// A power policy unit's parameters, read once from its property map: the
// unit keeps them, and what its registers hold after reset is computed from
// them alone (ppu_v0_reset_values.h), so a tool can compute it for an
// instance without building one.
#pragma once

#include <cstdint>
#include <string>

#include "debug/core/params.h"

namespace PPUBaseNS {

// An absent key leaves zero, false or "r0p0".
struct PowerUnitParameters {
    uint32_t device_channels = 0;
    bool default_power_state_on = false;
    uint32_t func_ret = 0;
    uint32_t mem_off = 0;
    uint32_t full_ret = 0;
    uint32_t mem_ret = 0;
    uint32_t off_emu = 0;
    uint32_t dbg_recov = 0;
    uint32_t mem_ret_emu = 0;
    bool dynamic_off = false;
    bool dynamic_on = false;
    uint32_t logic_ret = 0;
    bool dynamic_warm_reset = false;
    bool use_active_signal = false;
    std::string revision = "r0p0";
};

PowerUnitParameters readPowerUnitParameters(const loom::Params& params);

}  // namespace PPUBaseNS
