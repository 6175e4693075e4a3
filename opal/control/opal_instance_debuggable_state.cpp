/*
 * Carries two flags between requests and the component: one handler passes a Boolean in through a
 * delegate, the other fetches one through a reference handed to its delegate. Neither value is
 * stored between requests, so each query calls the delegate anew. attach has to run first, since
 * it registers the handlers and sets the instance that they answer through.
 */
#include "opal/control/opal_instance_debuggable_state.h"

#include "opal/control/opal_control_keys.h"
#include "opal/core/opal_error_exception.h"

namespace opal {
namespace r0main {

// The defval in the first row's schema has to agree with the initial value of flag in
// debuggableState_setRequest.
const OpalAddonFunction<OpalInstanceDebuggableState> OpalInstanceDebuggableState::kFunctions[2] = {
    {"debuggableState_setRequest", &OpalInstanceDebuggableState::debuggableState_setRequest,
     R"({"description":"Sets or clears the debuggable-state-request flag in a specific instance. The flag )"
     R"(changes only through this function; an instance whose flag is set goes into a state in which it can )"
     R"(be inspected and then raises its debuggable-state-acknowledge flag.",)"
     R"("args":{)"
     R"("instId":{"type":"NumberU64","description":"Id of the instance."},)"
     R"("request":{"type":"Boolean","optional":true,"defval":true,)"
     R"("description":"True sets the flag, false clears it."}},)"
     R"("errors":["E_unknown_instance_id"],)"
     R"("retval":{"type":"Null","description":"Nothing."}})"},
    {"debuggableState_getAcknowledge", &OpalInstanceDebuggableState::debuggableState_getAcknowledge,
     R"({"description":"Queries the debuggable-state-acknowledge flag of an instance. The flag is true exactly )"
     R"(when the instance is in a debuggable state.",)"
     R"("args":{"instId":{"type":"NumberU64","description":"Id of the instance."}},)"
     R"("errors":["E_unknown_instance_id"],)"
     R"("retval":{"type":"Boolean",)"
     R"("description":"True when the instance is in a debuggable state, else false."}})"},
};

OpalInstanceDebuggableState::OpalInstanceDebuggableState(OpalInstance* instance) {
    if (instance) attach(instance);
}

void OpalInstanceDebuggableState::attach(OpalInstance* instance) {
    // A second attach stops here, before the stored instance is replaced.
    if (instance_) throw OpalInternalError("DebuggableState add-on already attached to an OpalInstance");
    instance_ = instance;
    registerAddonFunctions(*instance, this, kFunctions, "OpalInstanceDebuggableState");
}

void OpalInstanceDebuggableState::debuggableState_setRequest(OpalReceivedRequest& request) {
    // True is the value the schema declares for an absent request argument, so a request without
    // it sets the flag.
    bool flag = true;
    request.getArgBool(controlkeys::kRequest, flag);
    const OpalErrorCode code = setRequestDelegate_(flag);
    if (code != E_ok) {
        answerError(*instance_, request, code, "Failed to set debuggable-state-request flag");
        return;
    }
    answerNull(*instance_, request);
}

void OpalInstanceDebuggableState::debuggableState_getAcknowledge(OpalReceivedRequest& request) {
    // Starts as false so that the value is defined even if the delegate writes nothing.
    bool acknowledged = false;
    const OpalErrorCode code = getAcknowledgeDelegate_(acknowledged);
    // The lambda captures acknowledged by reference, and the delegate has already run, so it
    // writes the value the delegate left, as a bare true or false.
    answerDelegateResult(
        *instance_, request, code, "Failed to get debuggable-state-acknowledged flag",
        [&](OpalWordJsonWriter& out) { out.append(acknowledged ? wordjson::kTrue : wordjson::kFalse); });
}

}  // namespace r0main
}  // namespace opal
