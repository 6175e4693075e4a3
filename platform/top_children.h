// The children of the interim top component, as data: their factories, the
// parameter values the top fixes, the optional values it fills in when the
// user gave none, and the wiring rows of its clocks.
#pragma once

#include "debug/core/component_factory.h"
#include "platform/wiring/wiring_rows.h"

#include <cstddef>

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

struct parameter_value {
    const char* name;
    const char* value;
};

struct top_child {
    const char* instance;
    // The name of its type in the platform's type table.
    const char* type;
    // Written over any given value; hidden from the published parameters.
    const parameter_value* fixed;
    size_t fixed_count;
    // Written only when the user gave no value.
    const parameter_value* optional;
    size_t optional_count;
};

// In child-list order: the order of creation, of every fan-out and of the metadata.
extern const top_child kTopChildren[];
extern const size_t kTopChildCount;
// Links between children only, in one step.
extern const WiringTable kTopWiring;

// A new factory of the child's type (the caller releases it);
// std::runtime_error when the type table has no factory for it.
loom::ComponentFactory* make_child_factory(const top_child& child);

// The fixed parameter `name` of `child`, or null.
const parameter_value* find_fixed_parameter(const top_child& child, const char* name);

// The child's share of the top's parameters (keys below "<instance>."), with
// the fixed values written over given ones and the optional values filled in
// where none was given.
loom::Params child_parameters(const loom::Params& params, const top_child& child);

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
