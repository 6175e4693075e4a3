// Listing, reading, clearing and configuring breakpoints. Each operation goes
// to the component first when it implements it.
#include <algorithm>

#include "debug/qedi/qedi_base.h"

namespace loom {

namespace {

// QEDIBptClear's id for every temporary breakpoint.
constexpr uint32_t kClearTemporaryBreakpoints = 0xFFFFFFFFu;

}  // namespace

// Treats the three lists as one sequence and copies out a window of it. With two program and three
// register breakpoints, start 1 and count 2 give the second program one and the first register
// one. The pointer checks and the zeroed count come before the component's implementation is
// tried.
quorix::QEDIReturn_t QEDIBase::QEDIBptGetList(uint32_t start, uint32_t count, uint32_t* outCount,
                                              quorix::QEDIBptDescription_t* breakpoints) {
    if (outCount == nullptr) {
        reportError("QEDIBptGetList(): pointer 'actualNumOfBpts' must not be zero.");
        return quorix::QEDI_RET_INVALID_ARGUMENT;
    }
    if (breakpoints == nullptr) {
        reportError("QEDIBptGetList(): pointer 'breakpoints' must not be zero.");
        return quorix::QEDI_RET_INVALID_ARGUMENT;
    }
    *outCount = 0;
    auto& forward = userForwards().QEDIBptGetList;
    if (!forward.isUnbound()) return forward(start, count, outCount, breakpoints);
    // Wider than start, so the comparison stays right however far the count runs.
    uint64_t position = 0;
    for (const std::vector<Breakpoint>* list : breakpointLists()) {
        for (const Breakpoint& stored : *list) {
            // Tested before anything is written, so a count of 0 leaves the array untouched.
            if (*outCount == count) return quorix::QEDI_RET_OK;
            if (position++ < start) continue;
            quorix::QEDIBptDescription_t& description = breakpoints[(*outCount)++];
            description.id = stored.id;
            description.request = stored.request;
        }
    }
    return quorix::QEDI_RET_OK;
}

// Hands back the stored request, which may differ from the one first passed in: the check can
// rewrite its condition, and QEDIBptConfigure changes its enabled flag.
quorix::QEDIReturn_t QEDIBase::QEDIBptRead(uint32_t breakpointId, quorix::QEDIBptRequest_t* request) {
    auto& forward = userForwards().QEDIBptRead;
    if (!forward.isUnbound()) return forward(breakpointId, request);
    if (request == nullptr) return quorix::QEDI_RET_INVALID_ARGUMENT;
    const Breakpoint* stored = findBreakpoint(breakpointId);
    if (stored == nullptr) return quorix::QEDI_RET_BAD_VALUE;
    *request = stored->request;
    return quorix::QEDI_RET_OK;
}

// Removes one id, or every temporary breakpoint for the special id, searching all three lists
// because an id does not tell which one holds it.
quorix::QEDIReturn_t QEDIBase::QEDIBptClear(uint32_t breakpointId) {
    auto& forward = userForwards().QEDIBptClear;
    if (!forward.isUnbound()) return forward(breakpointId);
    const auto cleared = [breakpointId](const Breakpoint& stored) {
        if (breakpointId != kClearTemporaryBreakpoints) return stored.id == breakpointId;
        return stored.id == kClearTemporaryBreakpoints || stored.request.temporary != 0;
    };
    // Comparing totals before and after shows whether anything matched; if not, the call fails and
    // the debugger gets no refresh.
    const std::size_t before = breakpointCount();
    for (std::vector<Breakpoint>* list : breakpointLists()) {
        list->erase(std::remove_if(list->begin(), list->end(), cleared), list->end());
    }
    // An erased entry may have been the one that set its list's bit.
    updateBreakpointMasks();
    if (breakpointCount() == before) return quorix::QEDI_RET_GENERAL_ERROR;
    callbacks.refresh(kBreakpointRefreshReason);
    return quorix::QEDI_RET_OK;
}

// Only the value 1 enables; any other configuration disables the breakpoint but keeps it stored
// under its id.
quorix::QEDIReturn_t QEDIBase::QEDIBptConfigure(uint32_t breakpointId,
                                                quorix::QEDIBptConfigure_t configuration) {
    auto& forward = userForwards().QEDIBptConfigure;
    if (!forward.isUnbound()) return forward(breakpointId, configuration);
    Breakpoint* stored = findBreakpoint(breakpointId);
    if (stored == nullptr) {
        reportError("QEDIBptConfigure(): No breakpoint with id=%u found.", breakpointId);
        return quorix::QEDI_RET_GENERAL_ERROR;
    }
    stored->request.enabled = configuration == 1 ? 1 : 0;
    // Takes a new reading on enabling, so that lastValue does not date from before the breakpoint
    // was switched off.
    if (stored->request.enabled != 0) stored->lastValue = stored->GetCurrentValue(*this);
    // Only enabled breakpoints count towards the masks, so this has to follow the flag change.
    updateBreakpointMasks();
    callbacks.refresh(kBreakpointRefreshReason);
    return quorix::QEDI_RET_OK;
}

}  // namespace loom
