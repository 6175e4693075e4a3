#pragma once
// The emitter of one event source of register accesses: creates the streams
// of the source (as every event emitter does) and holds the register
// breakpoints that the builder routes to it.

#include <cstdint>
#include <vector>

#include "opal/breakpoint/opal_breakpoint_info.h"
#include "opal/breakpoint/opal_instance_breakpoint.h"
#include "opal/events/event_emitter.h"

namespace opal {
namespace r0main {

// Owned by the component, which keeps it alive as long as its instance; the
// builder binds it to the instance and its add-ons and, at finalization,
// gives it its event source's id.
class RegisterAccessEmitter : public EventEmitterBase {
public:
    // Stores a copy. Throws OpalInternalError "Tried to set a register
    // breakpoint with an invalid rscId" for rscId all ones and "Invalid
    // read/write mode for a register breakpoint" for a mode other than "r",
    // "w" and "rw".
    void addBreakpoint(const BreakpointInfo& breakpoint);
    // Removes the first stored breakpoint of that id; nothing when none.
    void removeBreakpoint(uint64_t bptId);

    // In the order they were set.
    std::vector<BreakpointInfo> storedBreakpoints;
    // Through which hits of the stored breakpoints are reported; not owned.
    OpalInstanceBreakpoint* instanceBreakpoint = nullptr;
    uint64_t evSrcId = ~uint64_t{0};
};

}  // namespace r0main
}  // namespace opal
