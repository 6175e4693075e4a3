/*
 * Turns breakpoint and condition records into the WordJSON objects that the add-on's list requests
 * answer with. Each writer opens one object and adds its members in a fixed order, choosing the
 * optional ones by the record's type and contents, so a reader must expect absent keys. Nested
 * objects and arrays go through callbacks that receive the word writer to use.
 */
#include "opal/breakpoint/opal_breakpoint_info.h"

#include "opal/breakpoint/opal_breakpoint_keys.h"
#include "opal/records/opal_record_codec.h"
#include "opal/records/opal_record_keys.h"

namespace opal {
namespace r0main {

using namespace recordkeys;
using namespace breakpointkeys;

void writeBreakpointInfo(OpalWordJsonWriter& writer, const BreakpointInfo& info) {
    const bool located = info.type == "code" || info.type == "data";
    const bool isRegister = info.type == "register";
    RecordObjectWriter object(writer);
    object.addU64(kBptId, info.bptId);
    object.addU64(kInstId, info.instId);
    object.addString(kType, info.type);
    if (located) {
        object.addU64(kAddress, info.address);
        object.addU64(kSpaceId, info.spaceId);
        object.addU64(kSize, info.size);
    }
    // Left out for code and opcode even if the record holds one, and never sent as an empty
    // string.
    if ((info.type == "data" || isRegister) && !info.rwMode.empty()) object.addString(kRwMode, info.rwMode);
    if (isRegister) object.addU64(kRscId, info.rscId);
    // The flags are sent only when true, so an absent key means false.
    if (info.dontStop) object.addTrue(kDontStop);
    if (info.noCallback) object.addTrue(kNoCallback);
    if (!info.conditions.empty())
        object.add(kConditions, [&](OpalWordJsonWriter& w) { w.writeObject(info.conditions); });
    if (info.type == "opcode") {
        object.add(kOpcodeInfo, [&](OpalWordJsonWriter& w) {
            RecordObjectWriter opcode(w);
            opcode.addU64(kPattern, info.pattern);
            opcode.addU64(kMask, info.mask);
            opcode.addString(kInstructionSet, info.instructionSet);
        });
    }
}

void writeBreakpointConditionInfo(OpalWordJsonWriter& writer, const BreakpointConditionInfo& info) {
    RecordObjectWriter object(writer);
    object.addString(kName, info.name);
    object.addString(kType, info.type);
    object.addString(kDescription, info.description);
    if (!info.bptTypes.empty())
        object.add(kBptTypes, [&](OpalWordJsonWriter& w) { writeStringArray(w, info.bptTypes); });
}

}  // namespace r0main
}  // namespace opal
