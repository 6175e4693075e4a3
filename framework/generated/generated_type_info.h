// Written by hand, not generated: what tells the generated types apart,
// their type name, category, description and version. Everything else in
// their property tables and factory records is common.
#pragma once

#include "runtime/layer_version.h"

namespace loom {

// The version of the generated types unless their row names another.
inline constexpr const char* kGeneratedTypeVersion = kLayerVersionText;

struct GeneratedTypeInfo {
    const char* typeName;
    const char* category;
    const char* description;
    const char* version = kGeneratedTypeVersion;
};

}  // namespace loom
