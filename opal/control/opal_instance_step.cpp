/*
 * Serves the requests that arm, read and run an instance's step count. The count itself lives in
 * the owning component and is reached through the delegates. A handler reads its arguments through
 * helpers that return false once they have answered an error, so it then returns without a second
 * answer. A synchronous step arms the count, leaves its answer with the instance and only then
 * starts simulation time; endSyncStep() clears the count afterwards. The event buffer for that
 * answer comes from syncStepBuffers_, which an earlier step_syncStepSetup() of the same owner
 * fills.
 */
#include "opal/control/opal_instance_step.h"

#include "opal/control/opal_control_keys.h"
#include "opal/core/opal_error_exception.h"
#include "opal/msg/opal_outgoing_request.h"

namespace opal {
namespace r0main {

namespace {

// The run request goes to this instance, not to the one being stepped.
constexpr uint64_t kSimulationTimeInstId = 1;
constexpr OpalPreEncodedKey kRunMethod("simulationTime_run");
const char kUnitMessage[] = "The unit must be one of \"instruction\" or \"cycle\"";

// The match is exact, so "Cycle" or an empty string is refused. A further unit also needs
// kUnitMessage, the texts in kFunctions and the delegates to know it.
bool isKnownUnit(const std::string& unit) {
    return unit == "instruction" || unit == "cycle";
}

}  // namespace

// Inside the raw strings \n stays two characters, which JSON reads as a line break; a real line
// break there would make the JSON invalid. The pieces of one description are joined without
// separators, so each must bring its own commas and spaces.
const OpalAddonFunction<OpalInstanceStep> OpalInstanceStep::kFunctions[5] = {
    {"step_setup", &OpalInstanceStep::step_setup,
     R"({"description":"Tell an instance to stop after 'steps' steps next time simulationTime_run() is called. )"
     R"(The instance stops simulation time when its remaining-steps counter runs out; 0 means not stepping.",)"
     R"("args":{)"
     R"("instId":{"type":"NumberU64","description":"Id of the instance."},)"
     R"("steps":{"type":"NumberU64","optional":true,"description":"Number of steps (1 when absent)."},)"
     R"("unit":{"type":"String","optional":true,"description":"Unit for steps. Must be one of:\n)"
     R"(instruction: a step is one executed instruction (the default)\ncycle: a step is one cycle"}},)"
     R"("errors":["E_unknown_instance_id","E_unit_not_supported"],)"
     R"("retval":{"type":"Null","description":"Nothing."}})"},
    {"step_getRemainingSteps", &OpalInstanceStep::step_getRemainingSteps,
     R"({"description":"Queries the current 'remaining steps' counter value of an instance.",)"
     R"("args":{)"
     R"("instId":{"type":"NumberU64","description":"Id of the instance."},)"
     R"("unit":{"type":"String","optional":true,)"
     R"("description":"Unit of the return value. See unit argument of step_setup()."}},)"
     R"("errors":["E_unknown_instance_id","E_unit_not_supported"],)"
     R"("retval":{"type":"NumberU64","description":"The remaining steps."}})"},
    {"step_getStepCounterValue", &OpalInstanceStep::step_getStepCounterValue,
     R"({"description":"Queries the current 'step counter' value of an instance in the specified units. The )"
     R"(counter only grows and wraps around at 2^64.",)"
     R"("args":{)"
     R"("instId":{"type":"NumberU64","description":"Id of the instance."},)"
     R"("unit":{"type":"String","optional":true,)"
     R"("description":"Unit of the return value. See unit argument of step_setup()."}},)"
     R"("errors":["E_unknown_instance_id","E_unit_not_supported"],)"
     R"("retval":{"type":"NumberU64","description":"The step counter."}})"},
    {"step_syncStep", &OpalInstanceStep::step_syncStep,
     R"({"description":"Execute a synchronous step (or multiple steps) on the target instance. The call )"
     R"(returns when simulation time has stopped again, with the events of the event buffer that )"
     R"(step_syncStepSetup() chose. It must not be called from the simulation thread.",)"
     R"("args":{)"
     R"("instId":{"type":"NumberU64","description":"Id of the instance."},)"
     R"("steps":{"type":"NumberU64","optional":true,"description":"Number of steps (1 when absent)."},)"
     R"("unit":{"type":"String","optional":true,"description":"Unit for steps. Must be one of:\n)"
     R"(instruction: a step is one executed instruction (the default)\ncycle: a step is one cycle"}},)"
     R"("errors":["E_unknown_instance_id","E_unit_not_supported","E_stepping_blocked"],)"
     R"("retval":{"type":"SyncStepResult","description":"The events collected during the step."}})"},
    {"step_syncStepSetup", &OpalInstanceStep::step_syncStepSetup,
     R"({"description":"Set up synchronous stepping on an instance: the event buffer whose events answer )"
     R"(each step_syncStep(); without evBufId steps are answered without events.",)"
     R"("args":{)"
     R"("evBufId":{"type":"NumberU64","optional":true,"description":"Id of an event buffer of the instance."},)"
     R"("instId":{"type":"NumberU64","description":"Id of the instance."}},)"
     R"("errors":["E_unknown_instance_id","E_unknown_event_buffer"],)"
     R"("retval":{"type":"SyncStepSetupResult","description":"An empty object."}})"},
};

OpalInstanceStep::OpalInstanceStep(OpalInstance* instance) {
    if (instance) attach(instance);
}

// The instance must not be null here, unlike in the constructor. It is stored before the functions
// are registered because the handlers use instance_ without a check.
void OpalInstanceStep::attach(OpalInstance* instance) {
    instance_ = instance;
    logger.name = instance->getInstName();
    registerAddonFunctions(*instance, this, kFunctions, "OpalInstanceStep");
}

// The default is written first and stays when the argument is absent.
bool OpalInstanceStep::readUnit(OpalReceivedRequest& request, std::string& unit) {
    unit = "instruction";
    request.getArgString(controlkeys::kUnit, unit);
    if (isKnownUnit(unit)) return true;
    answerError(*instance_, request, E_unit_not_supported, kUnitMessage);
    return false;
}

// The step count has no range check: 0 passes through and reaches the delegate as "not stepping".
// A bad unit is refused before the delegate is called, so the earlier count stays.
bool OpalInstanceStep::readSteps(OpalReceivedRequest& request, uint64_t& steps, std::string& unit) {
    steps = 1;
    request.getArgU64(controlkeys::kSteps, steps);
    return readUnit(request, unit);
}

bool OpalInstanceStep::setRemainingSteps(OpalReceivedRequest& request, uint64_t steps,
                                         const std::string& unit) {
    const OpalErrorCode code = remainingStepsSetDelegate_(steps, unit);
    if (code == E_ok) return true;
    answerError(*instance_, request, code, "Failed to set the remaining step count");
    return false;
}

// The && keeps it to one answer: a helper that fails has answered already, and the null answer
// goes out only after both succeed.
void OpalInstanceStep::step_setup(OpalReceivedRequest& request) {
    uint64_t steps = 0;
    std::string unit;
    if (readSteps(request, steps, unit) && setRemainingSteps(request, steps, unit))
        answerNull(*instance_, request);
}

// Both counter queries differ just in delegate and message. The lambda refers to the local value,
// so it must run before this method returns.
void OpalInstanceStep::answerCount(OpalReceivedRequest& request, const StepCountGetDelegate& delegate,
                                   const char* failureMessage) {
    std::string unit;
    if (!readUnit(request, unit)) return;
    uint64_t value = 0;
    const OpalErrorCode code = delegate(value, unit);
    answerDelegateResult(*instance_, request, code, failureMessage,
                         [&](OpalWordJsonWriter& out) { out.writeU64(value); });
}

void OpalInstanceStep::step_getRemainingSteps(OpalReceivedRequest& request) {
    answerCount(request, remainingStepsGetDelegate_, "Failed to get the remaining step count");
}

// As the counter wraps, clients should subtract modulo 2^64: from 2^64 - 1 to 2 is 3 steps.
void OpalInstanceStep::step_getStepCounterValue(OpalReceivedRequest& request) {
    answerCount(request, stepCounterValueGetDelegate_, "Failed to get the step count");
}

// An absent evBufId leaves kNoEventBuffer in place, so sending that number explicitly also clears
// the choice.
void OpalInstanceStep::step_syncStepSetup(OpalReceivedRequest& request) {
    uint64_t evBufId = kNoEventBuffer;
    request.getArgU64(controlkeys::kEvBufId, evBufId);
    // A refused setup keeps the caller's earlier choice.
    if (evBufId != kNoEventBuffer && !instance_->isKnownEventBufferId(evBufId, request.owner())) {
        answerError(*instance_, request, E_unknown_event_buffer_id,
                    "Unknown event buffer id (in step_syncStepSetup())");
        return;
    }
    // Runs after the check, so a refused setup changes no entry. Without this sweep the map would
    // keep an entry for each closed connection that had chosen a buffer.
    forgetClosedConnections();
    if (evBufId == kNoEventBuffer) {
        syncStepBuffers_.erase(request.owner());
    } else {
        // The serial is taken now, while the id is known to name the chosen buffer. The kept
        // origin outlives this request, so a later sweep can still ask whether it is connected.
        syncStepBuffers_[request.owner()] =
            ChosenBuffer{evBufId, instance_->eventBufferSerial(evBufId),
                         request.origin() ? request.origin()->keep() : nullptr};
    }
    answerResult(*instance_, request, [](OpalWordJsonWriter& out) { out.beginObject().close(); });
}

uint64_t OpalInstanceStep::syncStepEventBufferId(uint64_t owner) const {
    const auto chosen = syncStepBuffers_.find(owner);
    return chosen == syncStepBuffers_.end() ? kNoEventBuffer : chosen->second.evBufId;
}

void OpalInstanceStep::forgetClosedConnections() {
    for (auto chosen = syncStepBuffers_.begin(); chosen != syncStepBuffers_.end();) {
        const auto& origin = chosen->second.origin;
        // erase() returns the following entry; advancing the erased iterator instead would be
        // undefined. Entries without an origin have no connection to close and stay.
        chosen = origin && !origin->connected() ? syncStepBuffers_.erase(chosen) : std::next(chosen);
    }
}

// The order matters: arguments and both refusals come before the count is armed, and the deferred
// answer is in place before the run starts. On success nothing is answered here.
void OpalInstanceStep::step_syncStep(OpalReceivedRequest& request) {
    uint64_t steps = 0;
    std::string unit;
    if (!readSteps(request, steps, unit)) return;
    // Asked before the count is set: a refused step arms nothing, which
    // would otherwise stop every debugger's run.
    uint64_t stoodAt = 0;
    if (instance_->isSimulationRunning(&stoodAt)) {
        answerError(*instance_, request, E_stepping_blocked,
                    "Cannot synchronously single step when simulation time is running.");
        return;
    }
    // One step answer waits at a time, whoever asked: a second one sent
    // before the first's run began would take the first's place.
    if (instance_->awaitsStepResponse()) {
        answerError(*instance_, request, E_stepping_blocked,
                    "Cannot synchronously single step while another step is being answered.");
        return;
    }
    if (!setRemainingSteps(request, steps, unit)) return;
    // The origin is kept as a shared pointer because the end callback may run after this handler
    // has returned.
    const OpalRequestOrigin* asking = OpalServing::current();
    const std::shared_ptr<const OpalRequestOrigin> origin = asking ? asking->keep() : nullptr;
    // The step ends with its answer: whatever stops simulated time first
    // (another debugger's count, a breakpoint), the rest of this count does
    // not stay armed to stop a later run.
    const auto chosen = syncStepBuffers_.find(request.owner());
    // Copied, so a later setup does not alter this step. The default copy carries kNoEventBuffer
    // and serial 0.
    const ChosenBuffer buffer = chosen == syncStepBuffers_.end() ? ChosenBuffer{} : chosen->second;
    // Must come before the run request, since simulation time could stop again before
    // sendRequest() returns and the answer would find nothing registered. The callback captures
    // origin and unit by value because these locals are gone by then.
    instance_->setDeferredStepResponse(
        request.isNotification() ? 0 : request.getRequestId(), buffer.evBufId, buffer.serial, request.owner(),
        [this, origin, unit] { endSyncStep(origin, unit); }, stoodAt);
    OpalOutgoingRequest run;
    run.beginRequest(kRunMethod, kSimulationTimeInstId);
    try {
        // The catch below relies on this channel reporting a failed run as an exception.
        instance_->sendRequest(run, OpalRequestChannel::Raising);
    } catch (const OpalErrorException& failure) {
        // Answered here, so the instance must not answer it again at the
        // next stop.
        instance_->setDeferredStepResponse(kNoEventBuffer, 0, 0);
        // The count is still armed at this point. It is cleared before the error goes out, so the
        // client can go on from its answer without a leftover count.
        endSyncStep(origin, unit);
        answerError(*instance_, request, failure.getErrorCode(), failure.getMessage().c_str());
    }
}

// For example, a step of 10 that a breakpoint ends after 4 would leave 6 to stop some later run;
// setting 0 drops them. The unit is the one the count was armed with.
void OpalInstanceStep::endSyncStep(const std::shared_ptr<const OpalRequestOrigin>& origin,
                                   const std::string& unit) {
    // Has to be a named local: it makes origin the connection being served until the end of the
    // scope, so the delegate call runs under it.
    const OpalServing serving(origin.get());
    const OpalErrorCode code = remainingStepsSetDelegate_(0, unit);
    // A failure is only logged, because the step's own request gets its answer elsewhere.
    if (code != E_ok) logger.warning("Failed to end a synchronous step's count (0x%X)\n", unsigned(code));
}

}  // namespace r0main
}  // namespace opal
