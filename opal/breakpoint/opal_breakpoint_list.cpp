// breakpoint_delete, breakpoint_getList and breakpoint_getAdditionalConditions.
#include <algorithm>

#include "opal/breakpoint/opal_breakpoint_keys.h"
#include "opal/breakpoint/opal_instance_breakpoint.h"
#include "opal/records/opal_record_codec.h"
#include "opal/records/opal_record_keys.h"

namespace opal {
namespace r0main {

using namespace recordkeys;
using namespace breakpointkeys;

namespace {

// Shared by delete and getList. In breakpoint_delete it also answers for a breakpoint that exists
// but that the caller may not touch, so the two cases read alike.
constexpr const char* kUnknownBreakpointText = "Unknown breakpoint id";

// The same four names that readTypeArguments branches on, compared exactly; a new type has to be
// added in both places.
bool isBreakpointType(const std::string& type) {
    return type == "code" || type == "data" || type == "register" || type == "opcode";
}

}  // namespace

bool OpalInstanceBreakpoint::isVisibleBreakpoint(OpalReceivedRequest& request, uint64_t bptId) const {
    // The bounds test must come first, as the id is the client's. A freed slot keeps its old owner
    // and loses only its bptId, so that has to be tested before the owner is trusted.
    if (bptId >= breakpoints_.size() || breakpoints_[bptId].bptId == BreakpointInfo::kNone) return false;
    return request.mayTouch(breakpoints_[bptId].owner);
}

void OpalInstanceBreakpoint::breakpoint_delete(OpalReceivedRequest& request) {
    uint64_t bptId = 0;
    request.getMandatoryArgU64(kBptId, bptId);
    if (!isVisibleBreakpoint(request, bptId)) {
        answerError(*instance_, request, E_unknown_breakpoint_id, kUnknownBreakpointText);
        return;
    }
    // The check above is also removeBreakpoint's precondition: for a free slot it would hand the
    // delegate a stale record and could file the id as free twice.
    const OpalErrorCode code = removeBreakpoint(bptId);
    if (code != E_ok) {
        answerError(*instance_, request, code, "Failed to delete the breakpoint");
        return;
    }
    answerNull(*instance_, request);
}

void OpalInstanceBreakpoint::breakpoint_getList(OpalReceivedRequest& request) {
    uint64_t bptId = BreakpointInfo::kNone;
    const bool one = request.getArgU64(kBptId, bptId);
    // An id that was given but is not in use is an error, not an empty list.
    if (one && !getBreakpointInfo(bptId)) {
        answerError(*instance_, request, E_unknown_breakpoint_id, kUnknownBreakpointText);
        return;
    }
    answerResult(*instance_, request, [&](OpalWordJsonWriter& writer) {
        RecordArrayWriter array(writer);
        for (const BreakpointInfo& info : breakpoints_) {
            // With slots 0 and 2 in use and 1 free, a request without bptId lists 0 and 2, and one
            // with bptId 2 lists that record alone, still inside an array.
            if (info.bptId == BreakpointInfo::kNone || (one && info.bptId != bptId)) continue;
            writeBreakpointInfo(writer, info);
            // The element was written straight to the writer, so the array learns of it only
            // through this call.
            array.countElement();
        }
    });
}

void OpalInstanceBreakpoint::breakpoint_getAdditionalConditions(OpalReceivedRequest& request) {
    std::string type;
    request.getArgString(kType, type);
    // A missing type and an empty one are treated alike: no filter, and every declared condition
    // is listed.
    if (!type.empty() && !isBreakpointType(type)) {
        answerError(*instance_, request, E_unsupported_breakpoint_type,
                    "Cannot get conditions for unrecognised breakpoint type.");
        return;
    }
    answerResult(*instance_, request, [&](OpalWordJsonWriter& writer) {
        RecordArrayWriter array(writer);
        for (const BreakpointConditionInfo& info : conditionInfos_) {
            const std::vector<std::string>& types = info.bptTypes;
            if (!type.empty() && std::find(types.begin(), types.end(), type) == types.end()) continue;
            writeBreakpointConditionInfo(writer, info);
            array.countElement();
        }
    });
}

}  // namespace r0main
}  // namespace opal
