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

}  // namespace r0main
}  // namespace opal
