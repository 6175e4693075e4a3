// The release version text that component type descriptions and debug
// adapters carry, unless a type names another: the export layer's version.
#pragma once

#include "runtime/layer_version.h"

namespace loom {

inline constexpr const char* kReleaseVersionText = kLayerVersionText;

}  // namespace loom
