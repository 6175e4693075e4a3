/*
 * Answers two requests by passing their directory argument to a delegate and turning the returned
 * code into a null or an error answer. attach registers both functions of the table with the
 * instance, and both handlers end in answerWith, differing only in the delegate and the failure
 * text.
 */
#include "opal/control/opal_instance_checkpoint.h"

#include "opal/control/opal_control_keys.h"
#include "opal/core/opal_error_exception.h"

namespace opal {
namespace r0main {

// Each row pairs a function name with its handler and a JSON description. The adjacent raw string
// literals join into one JSON text, so a comma or brace lost at a seam breaks the whole text.
const OpalAddonFunction<OpalInstanceCheckpoint> OpalInstanceCheckpoint::kFunctions[2] = {
    {"checkpoint_save", &OpalInstanceCheckpoint::checkpoint_save,
     R"({"description":"Saves a checkpoint on a specific instance. The directory is one on the machine on )"
     R"(which the target instance runs, which need not be the machine of the caller.",)"
     R"("args":{)"
     R"("checkpointDir":{"type":"String","description":"Directory to which the checkpoint is saved."},)"
     R"("instId":{"type":"NumberU64","description":"Id of the instance."}},)"
     R"("errors":["E_error_saving_checkpoint"],)"
     R"("retval":{"type":"Null","description":"Nothing."}})"},
    {"checkpoint_restore", &OpalInstanceCheckpoint::checkpoint_restore,
     R"({"description":"Restores a checkpoint on a specific instance. The directory is one on the machine on )"
     R"(which the target instance runs.",)"
     R"("args":{)"
     R"("checkpointDir":{"type":"String","description":"Directory from which the checkpoint is restored."},)"
     R"("instId":{"type":"NumberU64","description":"Id of the instance."}},)"
     R"("errors":["E_error_restoring_checkpoint"],)"
     R"("retval":{"type":"Null","description":"Nothing."}})"},
};

OpalInstanceCheckpoint::OpalInstanceCheckpoint(OpalInstance* instance) {
    // Without an instance nothing is registered, and attach has to follow before requests can
    // reach the handlers.
    if (instance) attach(instance);
}

void OpalInstanceCheckpoint::attach(OpalInstance* instance) {
    // Checked before anything is stored, so the first instance stays in place when this throws.
    if (instance_) throw OpalInternalError("Checkpoint add-on already attached to an Opal instance");
    instance_ = instance;
    registerAddonFunctions(*instance, this, kFunctions, "OpalInstanceCheckpoint");
}

void OpalInstanceCheckpoint::checkpoint_save(OpalReceivedRequest& request) {
    answerWith(request, saveDelegate_, "Failed to save checkpoint");
}

void OpalInstanceCheckpoint::checkpoint_restore(OpalReceivedRequest& request) {
    answerWith(request, restoreDelegate_, "Failed to restore checkpoint");
}

void OpalInstanceCheckpoint::answerWith(OpalReceivedRequest& request, const CheckpointDelegate& delegate,
                                        const char* failureMessage) {
    std::string directory;
    request.getMandatoryArg(controlkeys::kCheckpointDir, directory);
    const OpalErrorCode code = delegate(directory);
    // The delegate's own code goes into the answer; the return keeps a failed request from also
    // getting the null answer.
    if (code != E_ok) {
        answerError(*instance_, request, code, failureMessage);
        return;
    }
    answerNull(*instance_, request);
}

}  // namespace r0main
}  // namespace opal
