// The breakpoint add-on's functions with their descriptions, in the order of
// registration.
#include "opal/breakpoint/opal_instance_breakpoint.h"

namespace opal {
namespace r0main {

// The argument that all four descriptions share. It carries no comma on either side, so each use
// must add the ones its neighbours need: breakpoint_delete has one before it,
// breakpoint_getAdditionalConditions one after it. It can stand between the pieces of a
// description because adjacent string literals are joined into one.
#define BREAKPOINT_INST_ID_ARG R"("instId":{"type":"NumberU64","description":"Id of the instance."})"

// Each row ties a function's name to the member that serves it and to a JSON description. The
// pieces of a description join without separators, so each must bring its own commas and braces
// for the whole to stay one valid object. An argument without "optional" is required: for
// breakpoint_set these are only instId and type, since whether address, size, spaceId or rscId
// matters depends on the type. When a member changes the arguments it takes or the errors it
// gives, its row must change too. The bound is part of the type, so a fifth row does not compile
// until it is raised.
const OpalAddonFunction<OpalInstanceBreakpoint> OpalInstanceBreakpoint::kFunctions[4] = {
    {"breakpoint_set", &OpalInstanceBreakpoint::breakpoint_set,
     R"({"description":"Sets and adds a breakpoint on a specific instance. A code or data breakpoint covers )"
     R"(address (and size bytes from it) in memory space spaceId; a register breakpoint watches the register )"
     R"(rscId. Conditions are checked against the conditions the instance declares.",)"
     R"("args":{)"
     R"("action":{"type":"BreakpointAction","optional":true,)"
     R"("description":"An eventStream_* function to run on every hit."},)"
     R"("address":{"type":"NumberU64","optional":true,"description":"Address or start of the range."},)"
     R"("conditions":{"type":"Map[String]Value","optional":true,"description":"Component-specific conditions."},)"
     R"("dontStop":{"type":"Boolean","optional":true,"description":"Report hits without stopping."},)"
     R"("noCallback":{"type":"Boolean","optional":true,"description":"Send no hit event."},)" BREAKPOINT_INST_ID_ARG
     R"(,)"
     R"("rscId":{"type":"NumberU64","optional":true,"description":"Resource id of the register."},)"
     R"("rwMode":{"type":"String","optional":true,"defval":"rw","description":"Accesses that hit: r, w or rw."},)"
     R"("size":{"type":"NumberU64","optional":true,"description":"Size of the range in bytes."},)"
     R"("spaceId":{"type":"NumberU64","optional":true,"description":"Memory space id."},)"
     R"("syncEc":{"type":"Boolean","optional":true,"defval":false,"description":"Synchronous hit events."},)"
     R"("type":{"type":"String","description":"code, data or register."}},)"
     R"("errors":["E_unknown_instance_id","E_unsupported_argument_combination","E_invalid_rwMode",)"
     R"("E_invalid_breakpoint_condition","E_error_setting_breakpoint"],)"
     R"("retval":{"type":"NumberU64","description":"The bptId of the new breakpoint."}})"},
    {"breakpoint_delete", &OpalInstanceBreakpoint::breakpoint_delete,
     R"({"description":"Deletes the specified breakpoint.",)"
     R"("args":{"bptId":{"type":"NumberU64","description":"Id of the breakpoint."},)" BREAKPOINT_INST_ID_ARG
     R"(},)"
     R"("errors":["E_unknown_instance_id","E_unknown_breakpoint_id","E_error_deleting_breakpoint"],)"
     R"("retval":{"type":"Null"}})"},
    {"breakpoint_getList", &OpalInstanceBreakpoint::breakpoint_getList,
     R"({"description":"Gets information about one or all breakpoints that have been set.",)"
     R"("args":{"bptId":{"type":"NumberU64","optional":true,"description":"Id of the one breakpoint to list."},)" BREAKPOINT_INST_ID_ARG
     R"(},)"
     R"("errors":["E_unknown_instance_id","E_unknown_breakpoint_id"],)"
     R"("retval":{"type":"BreakpointInfo[]","description":"The breakpoints in id order."}})"},
    {"breakpoint_getAdditionalConditions", &OpalInstanceBreakpoint::breakpoint_getAdditionalConditions,
     R"({"description":"Discovers any component-specific breakpoint conditions that are supported by an )"
     R"(instance.",)"
     R"("args":{)" BREAKPOINT_INST_ID_ARG R"(,)"
     R"("type":{"type":"String","optional":true,"description":"Only the conditions of this breakpoint type."}},)"
     R"("errors":["E_unknown_instance_id","E_unsupported_breakpoint_type"],)"
     R"("retval":{"type":"BreakpointConditionInfo[]","description":"The conditions in declaration order."}})"},
};

#undef BREAKPOINT_INST_ID_ARG

}  // namespace r0main
}  // namespace opal
