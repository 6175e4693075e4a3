/*
 * Switches an instance's execution through one delegate and reads the state back through another,
 * answering each request from the code the delegate returns. The execution state is not kept here;
 * the class holds the instance, the delegates and a logger. attach comes first, because it
 * registers the handlers and sets the instance they answer through.
 */
#include "opal/control/opal_instance_per_instance_execution.h"

#include "opal/control/opal_control_args.h"
#include "opal/control/opal_control_keys.h"

namespace opal {
namespace r0main {

// The setter's argument and the member of the getter's result are both named enable and share the
// key kEnable, so a change of that name touches both rows and both handlers.
const OpalAddonFunction<OpalInstancePerInstanceExecution> OpalInstancePerInstanceExecution::kFunctions[2] = {
    {"perInstanceExecution_setState", &OpalInstancePerInstanceExecution::perInstanceExecution_setState,
     R"({"description":"Sets the current per-instance execution state of a specific instance. A disabled )"
     R"(instance executes nothing while simulation time goes on.",)"
     R"("args":{)"
     R"("enable":{"type":"Boolean","description":"True enables execution, false disables it."},)"
     R"("instId":{"type":"NumberU64","description":"Id of the instance."}},)"
     R"("errors":["E_unknown_instance_id"],)"
     R"("retval":{"type":"Null","description":"Nothing."}})"},
    {"perInstanceExecution_getState", &OpalInstancePerInstanceExecution::perInstanceExecution_getState,
     R"({"description":"Gets the current per-instance execution state of a specific instance.",)"
     R"("args":{"instId":{"type":"NumberU64","description":"Id of the instance."}},)"
     R"("errors":["E_unknown_instance_id"],)"
     R"("retval":{"type":"Object",)"
     R"("description":"The member \"enable\" (Boolean): whether execution is enabled."}})"},
};

OpalInstancePerInstanceExecution::OpalInstancePerInstanceExecution(OpalInstance* instance) {
    if (instance) attach(instance);
}

void OpalInstancePerInstanceExecution::attach(OpalInstance* instance) {
    instance_ = instance;
    // The instance is dereferenced here, so attach needs one that is not null; the constructor
    // skips the call for null.
    logger.name = instance->getInstName();
    registerAddonFunctions(*instance, this, kFunctions, "OpalInstancePerInstanceExecution");
}

void OpalInstancePerInstanceExecution::perInstanceExecution_setState(OpalReceivedRequest& request) {
    // The argument is mandatory, so the false that the helper starts from is no default: the
    // caller has to say which state it wants.
    const bool enable = getMandatoryArgBool(request, controlkeys::kEnable);
    const OpalErrorCode code = setDelegate_(enable);
    if (code != E_ok) {
        answerError(*instance_, request, code, "Failed to set execution state");
        return;
    }
    answerNull(*instance_, request);
}

void OpalInstancePerInstanceExecution::perInstanceExecution_getState(OpalReceivedRequest& request) {
    bool enable = false;
    const OpalErrorCode code = getDelegate_(enable);
    answerDelegateResult(*instance_, request, code, "Failed to get execution state",
                         [&](OpalWordJsonWriter& out) {
                             // The schema declares an Object, so the state is wrapped as a member,
                             // such as {"enable":true}, and not written as a bare Boolean; close
                             // ends the object before the lambda returns.
                             OpalWordJsonObjectWriter result = out.beginObject();
                             result.addBool(controlkeys::kEnable, enable);
                             result.close();
                         });
}

}  // namespace r0main
}  // namespace opal
