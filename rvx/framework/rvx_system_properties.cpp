/*
 * Answers system properties from one table of names and functions, which serves both the single
 * lookup and the full listing. Values are computed anew at each request.
 */
#include "rvx/framework/rvx_system_properties.h"

#include "debug/qedi/system_property.h"
#include "runtime/layer_version.h"
#include "rvx/rvx_layer.h"

#include <systemc>

namespace rvx {

namespace {

struct system_property {
    const char* name;
    std::string (*value)();
};

// A row added here appears in the listing too, at its place in the table.
const system_property kProperties[] = {
    {"version", [] { return std::string(kLayerVersionText); }},
    {"platform", [] { return rvx_get_platform_name(); }},
    {"simulatedTime", [] { return sc_core::sc_time_stamp().to_string(); }},
};

std::string all_properties() {
    std::string lines;
    for (const system_property& property : kProperties)
        lines += std::string(property.name) + "=" + property.value() + "\n";
    return lines;
}

}  // namespace

std::string rvx_system_property(const std::string& name) {
    // Tested first because this name has no row of its own.
    if (name == loom::kAllSystemPropertiesName) return all_properties();
    for (const system_property& property : kProperties)
        if (name == property.name) return property.value();
    return "";
}

}  // namespace rvx
