/*
 * Converts a breakpoint action between its struct and its Object form; the caller of the reader
 * chooses the stream id that stands for a missing one.
 */
#include "opal/records/opal_breakpoint_action.h"

#include "opal/records/opal_record_keys.h"

namespace opal {
namespace r0main {

using namespace recordkeys;

void readBreakpointAction(OpalWordJsonReader& reader, BreakpointAction& out, uint64_t absentEsId) {
    OpalWordJsonObjectReader object = reader.beginObject();
    object.getMandatoryString(kAction, out.action);
    bool present = false;
    object.getOptionalU64(kEsId, out.esId, present, absentEsId);
}

void writeBreakpointAction(OpalWordJsonWriter& writer, const BreakpointAction& action) {
    OpalWordJsonObjectWriter object = writer.beginObject();
    object.addString(kAction, action.action);
    // All ones means no stream was named; a reader then fills in its own absentEsId.
    if (action.esId != ~uint64_t{0}) object.addU64(kEsId, action.esId);
    object.close();
}

}  // namespace r0main
}  // namespace opal
