/*
 * Preloads the result with the default, so a lookup that writes nothing returns that default.
 */
#include "bus/interconnect/int_parameter.h"

#include "framework/property/property_ref.h"

uint32_t getIntParameter(const loom::Params& params, const std::string& name, uint32_t defaultValue) {
    uint32_t value = defaultValue;
    loom::getPropertyUInt32(loom::PropertyRef(params, name), value);
    return value;
}
