/*
 * Keeps the list of register breakpoints for one emitter, checking each on entry and removing it
 * by id.
 */
#include "opal/builder/opal_register_access_emitter.h"

#include <algorithm>

#include "opal/core/opal_error_exception.h"

namespace opal {
namespace r0main {

// Both checks precede the store, so a throw leaves the list unchanged. An empty mode is refused
// here; the builder replaces it before calling.
void RegisterAccessEmitter::addBreakpoint(const BreakpointInfo& breakpoint) {
    if (breakpoint.rscId == BreakpointInfo::kNone)
        throw OpalInternalError("Tried to set a register breakpoint with an invalid rscId");
    const std::string& mode = breakpoint.rwMode;
    if (mode != "rw" && mode != "r" && mode != "w")
        throw OpalInternalError("Invalid read/write mode for a register breakpoint");
    storedBreakpoints.push_back(breakpoint);
}

void RegisterAccessEmitter::removeBreakpoint(uint64_t bptId) {
    const auto found = std::find_if(storedBreakpoints.begin(), storedBreakpoints.end(),
                                    [bptId](const BreakpointInfo& stored) { return stored.bptId == bptId; });
    // Erasing end() is undefined, hence the test. With ids 3, 5, 3 stored, removing 3 leaves 5, 3.
    if (found != storedBreakpoints.end()) storedBreakpoints.erase(found);
}

}  // namespace r0main
}  // namespace opal
