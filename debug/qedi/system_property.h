// System properties that the simulation answers through "getSystemProperty".
#pragma once

namespace loom {

// The property whose value lists every other property as "name=value"
// lines; a debugger receives it length-prefixed through the bypass command
// "getSystemProperty:".
constexpr const char kAllSystemPropertiesName[] = "allProperties";

}  // namespace loom
