/*
 * Turns a unit's property map into a plain parameter structure, looking up each value by a key
 * spelled like its field. Fields start at the structure's defaults and are passed by reference to
 * be filled.
 */
#include "peripherals/power/ppu_parameters.h"

#include "framework/property/property_map.h"
#include "framework/property/property_ref.h"

namespace PPUBaseNS {

PowerUnitParameters readPowerUnitParameters(const loom::Params& params) {
    PowerUnitParameters read;
    // Binding the map once keeps each read below down to a key and its target.
    const auto readUnsigned = [&params](const char* key, uint32_t& target) {
        loom::getPropertyUInt32(loom::PropertyRef(params, key), target);
    };
    const auto readBool = [&params](const char* key, bool& target) {
        loom::getPropertyBool(loom::PropertyRef(params, key), target);
    };
    readUnsigned("device_channels", read.device_channels);
    readBool("default_power_state_on", read.default_power_state_on);
    readUnsigned("func_ret", read.func_ret);
    readUnsigned("mem_off", read.mem_off);
    readUnsigned("full_ret", read.full_ret);
    readUnsigned("mem_ret", read.mem_ret);
    // The keys off_emu, dbg_recov and mem_ret_emu are read here but are not among the parameters
    // that the PPUv0 factory lists.
    readUnsigned("off_emu", read.off_emu);
    readUnsigned("dbg_recov", read.dbg_recov);
    readUnsigned("mem_ret_emu", read.mem_ret_emu);
    readBool("dynamic_off", read.dynamic_off);
    readBool("dynamic_on", read.dynamic_on);
    readUnsigned("logic_ret", read.logic_ret);
    readBool("dynamic_warm_reset", read.dynamic_warm_reset);
    readBool("use_active_signal", read.use_active_signal);
    loom::getProperty(loom::PropertyRef(params, "revision"), read.revision);
    return read;
}

}  // namespace PPUBaseNS
