// The system properties that the export layer answers through
// "getSystemProperty":
//   "version"        the export layer's version, e.g. "11.22.38"
//   "platform"       the platform's name
//   "simulatedTime"  the simulated time as SystemC writes it, e.g. "40 ns"
//   "allProperties"  (loom::kAllSystemPropertiesName) every property above
//                    as one "name=value" line each, in this order
// An unknown name answers the empty text.
#pragma once

#include <string>

namespace rvx {

// Reads the simulation: call it on the simulation thread.
std::string rvx_system_property(const std::string& name);

}  // namespace rvx
