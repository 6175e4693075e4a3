// Written by hand, not generated: what tells the scheduler and clocking types
// of the generated layout apart, their type name, category and description.
// Everything else in their property tables and factory records is common.
#pragma once

#include "runtime/layer_version.h"

namespace loom {

struct GeneratedTypeInfo {
    const char* typeName;
    const char* category;
    const char* description;
};

// The version of every generated type here.
inline constexpr const char* kGeneratedTypeVersion = kLayerVersionText;

}  // namespace loom
