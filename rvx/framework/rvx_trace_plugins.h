// Loading the trace plug-ins named on the command line and starting each
// with the tree's debug interfaces (the entry is declared in
// rvx/rvx_trace_plugin.h).
#pragma once

#include "framework/protocol/signature_types.h"

#include <string>
#include <vector>

namespace rvx {

// Opens each library of `paths` in order with immediate binding and calls
// its entry with `map`. The first library that does not open, has no entry
// or refuses to start prints one "error: ..." line naming it on standard
// error and ends the process with status 1.
void start_trace_plugins(const std::vector<std::string>& paths, const loom::InterfaceMap& map);

}  // namespace rvx
