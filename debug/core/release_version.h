// The release version text that component type descriptions carry.
#pragma once

namespace loom {

constexpr const char* kReleaseVersionText = "0.1.0";

}  // namespace loom
