#pragma once
// The debuggable-state add-on: a debugger asks an instance into a state in
// which it can be inspected (the request flag) and asks whether it is there
// (the acknowledge flag). Both flags are the component's, reached through
// two delegates; the add-on keeps no copy.

#include "opal/instance/opal_instance.h"
#include "opal/msg/opal_received_request.h"
#include "opal/services/opal_addon_frame.h"
#include "opal/services/opal_delegate.h"

namespace opal {
namespace r0main {

using DebuggableStateSetRequestDelegate = OpalDelegate<bool>;
using DebuggableStateGetAcknowledgeDelegate = OpalDelegate<bool&>;

// Set up by the owning component before requests arrive; the handlers call
// the delegates on the thread that delivers the request. No lock, no logger.
class OpalInstanceDebuggableState {
public:
    // The functions attach registers, in order.
    static const OpalAddonFunction<OpalInstanceDebuggableState> kFunctions[2];

    // Attaches when an instance is given.
    explicit OpalInstanceDebuggableState(OpalInstance* instance = nullptr);
    OpalInstanceDebuggableState(const OpalInstanceDebuggableState&) = delete;
    OpalInstanceDebuggableState& operator=(const OpalInstanceDebuggableState&) = delete;

    // A second attach throws OpalInternalError and registers nothing.
    void attach(OpalInstance* instance);

    void setSetRequestDelegate(void* object, DebuggableStateSetRequestDelegate::Function function) {
        setRequestDelegate_.set(object, function);
    }
    void setGetAcknowledgeDelegate(void* object, DebuggableStateGetAcknowledgeDelegate::Function function) {
        getAcknowledgeDelegate_.set(object, function);
    }

private:
    void debuggableState_setRequest(OpalReceivedRequest& request);
    void debuggableState_getAcknowledge(OpalReceivedRequest& request);

    OpalInstance* instance_ = nullptr;
    DebuggableStateSetRequestDelegate setRequestDelegate_;
    DebuggableStateGetAcknowledgeDelegate getAcknowledgeDelegate_;
};

}  // namespace r0main
}  // namespace opal
