#pragma once
// The checkpoint add-on: a debugger saves and restores the state of one
// instance into or from a checkpoint directory. The add-on writes and reads
// nothing itself: the directory goes unchanged to the component's save or
// restore delegate.

#include <string>

#include "opal/instance/opal_instance.h"
#include "opal/msg/opal_received_request.h"
#include "opal/services/opal_addon_frame.h"
#include "opal/services/opal_delegate.h"

namespace opal {
namespace r0main {

// Called with the directory text as the request gave it (also empty); a
// failure is reported as E_error_saving_checkpoint or
// E_error_restoring_checkpoint.
using CheckpointDelegate = OpalDelegate<const std::string&>;

// Set up by the owning component before requests arrive; the handlers call
// the delegates on the thread that delivers the request. No lock, no logger.
class OpalInstanceCheckpoint {
public:
    // The functions attach registers, in order.
    static const OpalAddonFunction<OpalInstanceCheckpoint> kFunctions[2];

    // Attaches when an instance is given.
    explicit OpalInstanceCheckpoint(OpalInstance* instance = nullptr);
    OpalInstanceCheckpoint(const OpalInstanceCheckpoint&) = delete;
    OpalInstanceCheckpoint& operator=(const OpalInstanceCheckpoint&) = delete;

    // A second attach throws OpalInternalError and registers nothing.
    void attach(OpalInstance* instance);

    void setCheckpointSaveDelegate(void* object, CheckpointDelegate::Function function) {
        saveDelegate_.set(object, function);
    }
    void setCheckpointRestoreDelegate(void* object, CheckpointDelegate::Function function) {
        restoreDelegate_.set(object, function);
    }

private:
    void checkpoint_save(OpalReceivedRequest& request);
    void checkpoint_restore(OpalReceivedRequest& request);
    // Both handlers: the directory to the delegate, its code to the answer.
    void answerWith(OpalReceivedRequest& request, const CheckpointDelegate& delegate,
                    const char* failureMessage);

    OpalInstance* instance_ = nullptr;
    CheckpointDelegate saveDelegate_;
    CheckpointDelegate restoreDelegate_;
};

}  // namespace r0main
}  // namespace opal
