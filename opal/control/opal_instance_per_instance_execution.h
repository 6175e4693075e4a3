#pragma once
// The per-instance execution add-on: a debugger switches the execution of
// one instance (its instructions or work items) off and on and asks whether
// it is on, through two delegates of the component.

#include "opal/instance/opal_instance.h"
#include "opal/msg/opal_logger.h"
#include "opal/msg/opal_received_request.h"
#include "opal/services/opal_addon_frame.h"
#include "opal/services/opal_delegate.h"

namespace opal {
namespace r0main {

using ExecutionStateSetDelegate = OpalDelegate<bool>;
using ExecutionStateGetDelegate = OpalDelegate<bool&>;

// Set up by the owning component before requests arrive; the handlers call
// the delegates on the thread that delivers the request. No lock.
class OpalInstancePerInstanceExecution {
public:
    // The functions attach registers, in order.
    static const OpalAddonFunction<OpalInstancePerInstanceExecution> kFunctions[2];

    // Attaches when an instance is given.
    explicit OpalInstancePerInstanceExecution(OpalInstance* instance = nullptr);
    OpalInstancePerInstanceExecution(const OpalInstancePerInstanceExecution&) = delete;
    OpalInstancePerInstanceExecution& operator=(const OpalInstancePerInstanceExecution&) = delete;

    // Stores the instance, names the logger after it and registers the two
    // functions; a second attach to one instance fails at its first
    // registration.
    void attach(OpalInstance* instance);

    void setExecutionStateSetDelegate(void* object, ExecutionStateSetDelegate::Function function) {
        setDelegate_.set(object, function);
    }
    void setExecutionStateGetDelegate(void* object, ExecutionStateGetDelegate::Function function) {
        getDelegate_.set(object, function);
    }

    OpalLogger logger{""};

private:
    void perInstanceExecution_setState(OpalReceivedRequest& request);
    void perInstanceExecution_getState(OpalReceivedRequest& request);

    OpalInstance* instance_ = nullptr;
    ExecutionStateSetDelegate setDelegate_;
    ExecutionStateGetDelegate getDelegate_;
};

}  // namespace r0main
}  // namespace opal
