// The instance's view of the global events: the "ec_" dispatchers, the
// handlers of OPAL_SHUTDOWN_LEAVE, OPAL_INSTANCE_REGISTRY_CHANGED and
// OPAL_SIMULATION_TIME_EVENT, the subscriptions to them and the callbacks
// its owner attaches.

#include "opal/core/opal_error_exception.h"
#include "opal/instance/opal_error_response.h"
#include "opal/instance/opal_instance.h"

namespace opal {
namespace r0main {

namespace {

// Turns event requests into C++ calls and keeps the run state that follows from them. A dispatcher
// decodes the arguments, calls a delegate and then answers, or logs a failure if the request was a
// notification. The global handlers take the same path through memberDelegate, update the instance
// and pass the event to the owner's callbacks. Attaching such a callback stores it first and
// subscribes afterwards, so the first event already finds it. The run state and the marks of its
// subscription change under runStateMutex, and runStateChanged wakes those who wait for either.
constexpr OpalPreEncodedKey kEventEsIdKey("esId");
constexpr OpalPreEncodedKey kEventFieldsKey("fields");
constexpr OpalPreEncodedKey kEventTimeKey("time");
constexpr OpalPreEncodedKey kEventSInstIdKey("sInstId");
constexpr OpalPreEncodedKey kEventSyncEcKey("syncEc");
constexpr OpalPreEncodedKey kEventEvBufIdKey("evBufId");
constexpr OpalPreEncodedKey kEventEvSrcIdKey("evSrcId");
constexpr OpalPreEncodedKey kEventReasonKey("reason");
constexpr OpalPreEncodedKey kEventEventsKey("events");
constexpr uint64_t kGlobalInstId = 0;
constexpr uint64_t kSimulationTimeInstId = 1;
// Stands for none in more than stream ids: in deferredStepRequestId it means that no step waits,
// and as a step's event buffer id that no buffer was given. Zero could not serve for all of them.
constexpr uint64_t kNoEventStream = ~uint64_t{0};
const char kEventClassName[] = "OpalInstance";

// These names are used twice, to register the handler and as the ecFunc of the subscription. Both
// must agree, or the events would call a function the instance does not have.
const char kShutdownLeaveFunction[] = "ec_OpalInstance_OPAL_SHUTDOWN_LEAVE";
const char kSimulationTimeFunction[] = "ec_OpalInstance_OPAL_SIMULATION_TIME_EVENT";
const char kRegistryChangedFunction[] = "ec_OpalInstance_OPAL_INSTANCE_REGISTRY_CHANGED";

// A delegate calling the member function of the instance.
template <OpalErrorCode (OpalInstance::*Handler)(uint64_t, const std::map<std::string, OpalValue>&, uint64_t,
                                                 uint64_t, bool, std::string&)>
EventCallbackDelegate memberDelegate(OpalInstance* instance) {
    // The handler is a template argument, so the lambda captures nothing and gets the instance as
    // its object pointer. The delegate does not keep the instance alive.
    return EventCallbackDelegate{
        instance, [](void* object, uint64_t esId, const std::map<std::string, OpalValue>& fields,
                     uint64_t time, uint64_t sInstId, bool syncEc, std::string& errorText) {
            return (static_cast<OpalInstance*>(object)->*Handler)(esId, fields, time, sInstId, syncEc,
                                                                  errorText);
        }};
}

// The step answer without an event buffer: a success response to requestId
// whose result is {"events": []}.
void appendEmptyEventsResponse(OpalWordJsonWriter& out, uint64_t requestId) {
    // The upper half of the id goes into the call and the whole id into the word after the header:
    // for 0x0000000500000007 the call gets 5.
    const size_t header = out.beginResponseMessage(requestId >> 32);
    out[header + 1] = requestId;
    out.truncate(out.size() - 1);  // the Null result that beginResponseMessage puts
    OpalWordJsonObjectWriter result = out.beginObject();
    out.writeKey(kEventEventsKey);
    // An empty array put down word by word: its header, then 0.
    out.append(wordjson::kArrayHeader + 2);
    out.append(0);
    // The raw appends go past the object writer, so the member has to be counted by hand before
    // close.
    result.countMember();
    result.close();
    out.endResponseMessage(header);
}

// Whether a registry change is the removal of an instance, and which.
bool removedInstance(const std::map<std::string, OpalValue>& fields, uint64_t& instId) {
    // instId is written only when the answer is true. EVENT "removed" with INST_ID 7 gives true
    // and 7; another event, a missing field or an EVENT that is no string gives false and leaves
    // instId alone.
    const auto event = fields.find("EVENT");
    const auto removed = fields.find("INST_ID");
    if (event == fields.end() || removed == fields.end() || event->second.getType() != OpalValue::String ||
        event->second.getAsString() != "removed")
        return false;
    instId = removed->second.toU64();
    return true;
}

OpalErrorCode callUserCallback(const EventCallback& callback, uint64_t esId,
                               const std::map<std::string, OpalValue>& fields, uint64_t time,
                               uint64_t sInstId, bool syncEc, std::string& errorText) {
    // An owner who attached nothing counts as success, so the event is not reported as failed.
    return callback ? callback(esId, fields, time, sInstId, syncEc, errorText) : E_ok;
}

}  // namespace

// The description is placed between single quotes as it is, so it must not contain one itself.
std::string eventCallbackInfo(const std::string& description) {
    return "{description:'" + description +
           "',args:{  instId:{type:'NumberU64', description:'Target instance id.'},  esId:{type:'NumberU64', "
           "description:'Event stream id.'},  fields:{type:'Object', description:'Object which contains the "
           "names and values of event source fields.'},  time:{type:'NumberU64', description:'Simulation "
           "time "
           "timestamp of the event.'},  sInstId:{type:'NumberU64', description:'Source instId: Instance "
           "which "
           "generated and sent this event.'},  syncEc:{type:'Boolean', description:'Synchronous callback "
           "behaviour.', optional:true},},retval:{type:'Null'}}";
}

// Gives each handler a member function of the shape the shared table takes. The delegate is made
// on the spot from this, so these functions need no entry in eventCallbacks.
template <OpalInstance::GlobalEventHandler Handler>
void OpalInstance::dispatchGlobalEvent(OpalReceivedRequest& request) {
    dispatchEventCallback(request, memberDelegate<Handler>(this));
}

template <OpalInstance::GlobalEventHandler Handler>
void OpalInstance::addGlobalEventCallback(OpalFunctionDecoder::SharedFunctions& functions, const char* name,
                                          const std::string& description) {
    functions.add<OpalInstance, &OpalInstance::dispatchGlobalEvent<Handler>>(
        name, eventCallbackInfo(description), kEventClassName);
}

void OpalInstance::addGlobalEventCallbacks(OpalFunctionDecoder::SharedFunctions& functions) {
    addGlobalEventCallback<&OpalInstance::ec_OpalInstance_OPAL_SHUTDOWN_LEAVE>(
        functions, kShutdownLeaveFunction,
        "Internal function to mark instance as unregistered when the system shuts down.");
    addGlobalEventCallback<&OpalInstance::ec_OpalInstance_OPAL_SIMULATION_TIME_EVENT>(
        functions, kSimulationTimeFunction, "Keep track of run state.");
    addGlobalEventCallback<&OpalInstance::ec_OpalInstance_OPAL_INSTANCE_REGISTRY_CHANGED>(
        functions, kRegistryChangedFunction, "calls attached functions when instance registry has changed");
}

// Two entries belong together: the decoder leads the name to dispatchEventCallback, which finds
// the delegate in the map under that name. The decoder comes first, so if it throws, no delegate
// is left without a function.
void OpalInstance::registerEventCallback(const std::string& name, EventCallbackDelegate delegate,
                                         const std::string& functionInfoJson) {
    functionDecoder.registerFunction(this, name, &OpalInstance::dispatchEventCallback, functionInfoJson,
                                     kEventClassName);
    eventCallbacks[name] = delegate;
}

void OpalInstance::registerEventBufferCallback(const std::string& name, EventBufferCallbackDelegate delegate,
                                               const std::string& functionInfoJson) {
    functionDecoder.registerFunction(this, name, &OpalInstance::dispatchEventBufferCallback, functionInfoJson,
                                     kEventClassName);
    eventBufferCallbacks[name] = delegate;
}

// The function goes before its delegate, so the decoder does not lead to a name whose delegate is
// already erased.
void OpalInstance::unregisterEventCallback(const std::string& name) {
    functionDecoder.unregisterFunction(name);
    eventCallbacks.erase(name);
}

void OpalInstance::unregisterEventBufferCallback(const std::string& name) {
    functionDecoder.unregisterFunction(name);
    eventBufferCallbacks.erase(name);
}

// Relies on registerEventCallback having filed the name, since [] would insert an empty delegate
// for an unknown one.
void OpalInstance::dispatchEventCallback(OpalReceivedRequest& request) {
    dispatchEventCallback(request, eventCallbacks[request.getMethodName()]);
}

// The delegate is taken by value: a callback may unregister its own name, which erases the map
// entry while it is still running.
void OpalInstance::dispatchEventCallback(OpalReceivedRequest& request, const EventCallbackDelegate delegate) {
    const std::string& name = request.getMethodName();
    uint64_t esId = 0;
    uint64_t time = 0;
    uint64_t sInstId = 0;
    bool syncEc = false;
    std::map<std::string, OpalValue> fields;
    request.getMandatoryArgU64(kEventEsIdKey, esId);
    request.getMandatoryArgWith(kEventFieldsKey, fields,
                                [](OpalWordJsonReader& reader, std::map<std::string, OpalValue>& out) {
                                    reader.readObjectToMap(out);
                                });
    request.getMandatoryArgU64(kEventTimeKey, time);
    request.getMandatoryArgU64(kEventSInstIdKey, sInstId);
    // The one optional argument; it stays false when absent.
    request.getArgBool(kEventSyncEcKey, syncEc);
    std::string errorText;
    // These callbacks take the global events the program emits to the
    // instance's own streams. A connection's call names a stream it does
    // not hold: as unknown to it as none, whatever it says left.
    OpalErrorCode status = E_unknown_event_stream_id;
    // The delegate is not called at all here, so a connection's call changes neither the
    // registered flag nor the run state.
    if (request.forConnection())
        errorText = "Unknown event stream id";
    else
        status = delegate.function(delegate.object, esId, fields, time, sInstId, syncEc, errorText);
    // A notification gets no answer, so the log is the one place where its failure shows. The
    // status is tested before the rate, so successes use up none of the allowance, and held brings
    // the count of lines kept back for the text.
    if (request.isNotification()) {
        if (uint64_t held = 0;
            status != E_ok &&
            kindLineRate(OpalLineKind::FailedEventCallbacks).admitFrom(logger.lineSource.writer(), held))
            logger.error("%s returned %s: %s%s\n", name.c_str(), getErrorCodeName(status), errorText.c_str(),
                         heldBackText(held).c_str());
        return;
    }
    if (status == E_ok)
        request.setOkResponse();
    else
        request.setErrorResponse(status, errorText, std::string());
    request.finishResponse(*sendInterface);
}

void OpalInstance::dispatchEventBufferCallback(OpalReceivedRequest& request) {
    const std::string& name = request.getMethodName();
    // A copy, so that the delegate may unregister itself during the call.
    const EventBufferCallbackDelegate delegate = eventBufferCallbacks[name];
    // An absent source must not read as 0, which is the id of a real instance.
    uint64_t sInstId = ~uint64_t{0};
    uint64_t evBufId = 0;
    std::string reason;
    std::vector<EventData> events;
    request.getArgU64(kEventSInstIdKey, sInstId);
    request.getMandatoryArgU64(kEventEvBufIdKey, evBufId);
    request.getMandatoryArg(kEventReasonKey, reason);
    request.getMandatoryArgWith(kEventEventsKey, events, readEventDataList);
    const OpalErrorCode status = delegate.function(delegate.object, sInstId, evBufId, reason, events);
    if (request.isNotification()) {
        if (uint64_t held = 0;
            status != E_ok &&
            kindLineRate(OpalLineKind::FailedEventCallbacks).admitFrom(logger.lineSource.writer(), held))
            logger.error("%s returned %s%s\n", name.c_str(), getErrorCodeName(status),
                         heldBackText(held).c_str());
        return;
    }
    // A buffer delegate returns a code without a text, hence the fixed message.
    if (status == E_ok)
        request.setOkResponse();
    else
        request.setErrorResponse(status, "Event buffer delegate error.", std::string());
    request.finishResponse(*sendInterface);
}

// The flag falls before the owner's callback runs, so the callback already sees the instance as
// unregistered.
OpalErrorCode OpalInstance::ec_OpalInstance_OPAL_SHUTDOWN_LEAVE(
    uint64_t esId, const std::map<std::string, OpalValue>& fields, uint64_t time, uint64_t sInstId,
    bool syncEc, std::string& errorText) {
    registered = false;
    return callUserCallback(shutdownLeaveCallback, esId, fields, time, sInstId, syncEc, errorText);
}

OpalErrorCode OpalInstance::ec_OpalInstance_OPAL_INSTANCE_REGISTRY_CHANGED(
    uint64_t esId, const std::map<std::string, OpalValue>& fields, uint64_t time, uint64_t sInstId,
    bool syncEc, std::string& errorText) {
    // What this instance keeps for an instance goes with it.
    if (uint64_t removed = 0; removedInstance(fields, removed)) forgetLateReceiver(removed);
    // Each callback is called even after one has failed. Of several returned failures the first is
    // kept: E_ok, E_io_error, E_unknown_instance_id gives E_io_error. A thrown code replaces
    // whatever stood.
    OpalErrorCode status = E_ok;
    for (const EventCallback& callback : registryChangedCallbacks) {
        try {
            const OpalErrorCode result = callback(esId, fields, time, sInstId, syncEc, errorText);
            if (status == E_ok) status = result;
        } catch (const OpalErrorException& failure) {
            status = failure.getErrorCode();
        }
    }
    if (uint64_t held = 0;
        status != E_ok &&
        kindLineRate(OpalLineKind::BadRegistryStatus).admitFrom(logger.lineSource.writer(), held))
        logger.warning(
            "Bad status from one or more callback functions for OPAL_INSTANCE_REGISTRY_CHANGED event%s\n",
            heldBackText(held).c_str());
    return status;
}

// Records the new state under the lock, wakes the waiters, then answers a deferred step if its run
// has ended, and calls the owner last.
OpalErrorCode OpalInstance::ec_OpalInstance_OPAL_SIMULATION_TIME_EVENT(
    uint64_t esId, const std::map<std::string, OpalValue>& fields, uint64_t time, uint64_t sInstId,
    bool syncEc, std::string& errorText) {
    {
        std::lock_guard<std::mutex> lock(runStateMutex);
        auto field = fields.find("RUNNING");
        // An event without RUNNING counts as a stop. The saw flags are only ever set here, so a
        // waiter can still learn of a run that began and ended before it woke.
        running = field != fields.end() && field->second.toBool();
        (running ? sawRunning : sawStopped) = true;
        // Kept for setDeferredStepResponse, which may come after the start of the step's run has
        // been delivered.
        if (running) runningSince = time;
    }
    // The lock is released by now: woken threads need it, and the answer and the owner's callback
    // below may call back into the instance.
    runStateChanged.notify_all();
    // A step is answered at the stop of a run that began where time stood
    // as it was taken, or later: a stop still on its way from an earlier run
    // would answer it before its own run, which then runs on without its
    // count.
    if (running && time >= deferredStepStoodAt)
        deferredStepRunSeen = true;
    else if (!running && deferredStepRunSeen)
        sendDeferredStepResponse();
    return callUserCallback(simulationTimeCallback, esId, fields, time, sInstId, syncEc, errorText);
}

// There is one slot, so a new step overwrites the one before. Example with stoodAt 100: the late
// stop of a run that began at 80 finds deferredStepRunSeen false and is passed over; a start at
// 100 sets it, and the next stop sends the answer.
void OpalInstance::setDeferredStepResponse(uint64_t requestId, uint64_t eventBufferId,
                                           uint64_t eventBufferSerial, uint64_t owner,
                                           std::function<void()> onAnswered, uint64_t stoodAt) {
    deferredStepRequestId = requestId;
    deferredStepEventBufferId = eventBufferId;
    deferredStepEventBufferSerial = eventBufferSerial;
    deferredStepOwner = owner;
    deferredStepAnswered = std::move(onAnswered);
    deferredStepStoodAt = stoodAt;
    // A run whose start was seen between the step's check and here is the
    // step's own when it began where time stood: the board runs on into it.
    bool ownRunGoing = false;
    {
        std::lock_guard<std::mutex> lock(runStateMutex);
        ownRunGoing = running && runningSince >= stoodAt;
    }
    // Assigned in both cases, which also clears what an earlier step left. With stoodAt 100, a run
    // going since 100 counts as the step's own, one going since 80 does not.
    deferredStepRunSeen = ownRunGoing;
}

void OpalInstance::sendDeferredStepResponse() {
    // deferredStepRunSeen stays set after an answer, so later stops come here again and end at
    // this line. Without a sendInterface the step is left waiting.
    if (deferredStepRequestId == kNoEventStream || !sendInterface) return;
    const uint64_t requestId = deferredStepRequestId;
    const uint64_t evBufId = deferredStepEventBufferId;
    const uint64_t serial = deferredStepEventBufferSerial;
    const uint64_t owner = deferredStepOwner;
    // Withdrawn before the step's own end runs, which may call back here.
    const std::function<void()> answered = std::move(deferredStepAnswered);
    // A moved-from std::function may still hold something, so it is emptied explicitly.
    deferredStepAnswered = nullptr;
    deferredStepRequestId = kNoEventStream;
    if (answered) answered();
    // Without an event add-on no buffer is known: the step is answered all
    // the same, without events or with the unknown-buffer error.
    const bool usable = isKnownEventBufferId(evBufId, owner) && eventBufferSerial(evBufId) == serial;
    // The id alone is not enough. The buffer must still belong to the step's owner and carry the
    // serial noted with the step; otherwise events would be taken from another buffer under the
    // same id. A null response leads to an answer built below.
    const uint64_t* response = usable ? instanceEvent->takeEventBufferResponse(evBufId, requestId) : nullptr;
    if (response) {
        sendInterface->opalHandleMessage(response);
    } else {
        OpalWordJsonWriter answer;
        // A step that named no buffer succeeds with an empty list; one whose buffer is gone gets
        // an error.
        if (evBufId == kNoEventStream) {
            appendEmptyEventsResponse(answer, requestId);
        } else {
            appendErrorResponse(answer, requestId, E_unknown_event_buffer_id,
                                "Unknown event buffer id (in OPAL_SIMULATION_TIME_EVENT)");
        }
        // The writer is a local, so its words last only until this block ends.
        sendInterface->opalHandleMessage(answer.data());
    }
    // Done last, after the response taken from the buffer has been handed on.
    if (usable) instanceEvent->clearEventBuffer(evBufId);
    deferredStepEventBufferId = 0;
    deferredStepEventBufferSerial = 0;
    deferredStepOwner = 0;
}

// Asks for the id of the named source, then creates a stream that calls ecFunc on this instance. A
// stream already held makes it return at once. If a request throws, esId still says none and a
// later call can try again.
void OpalInstance::subscribe(uint64_t instId, const std::string& source, const std::string& ecFunc,
                             const std::vector<std::string>* fields, uint64_t& esId) {
    if (esId != kNoEventStream) return;
    // The instance's own stream, also when a debugger's request needs it.
    const OpalProgramWork program(nullptr);
    OpalEventStreamCreateArgs args;
    {
        // Of the source's description only its id is read.
        OpalOutgoingRequest ask;
        beginEventGetEventSource(ask, instId, source);
        if (throwingCaller.sendRequest(ask))
            ask.result.beginObject().getMandatoryU64(kEventEvSrcIdKey, args.evSrcId);
    }
    args.ecInstId = getInstId();
    // Just the pointer is handed over, so the list must live until the stream is created; null is
    // passed where no fields are picked.
    args.fields = fields;
    args.ecFunc = ecFunc;
    // Created into a local, because a nested call may set esId during the wait. Writing there
    // directly would lose the id of that other stream, and nobody could destroy it.
    uint64_t made = kNoEventStream;
    throwingCaller.eventStream_create(instId, made, args);
    // A nested call made while this one waited has subscribed first.
    if (esId == kNoEventStream)
        esId = made;
    else
        throwingCaller.eventStream_destroy(instId, made);
}

void OpalInstance::subscribeShutdownLeave() {
    subscribe(kGlobalInstId, "OPAL_SHUTDOWN_LEAVE", kShutdownLeaveFunction, nullptr, shutdownLeaveEsId);
}

void OpalInstance::subscribeInstanceRegistryChanged() {
    // A nested call returns without a watch in place. That gap is why holdsWatchedInstance notes
    // what it checked in the meantime.
    if (registryWatchPending) return;
    registryWatchPending = true;
    try {
        subscribe(kGlobalInstId, "OPAL_INSTANCE_REGISTRY_CHANGED", kRegistryChangedFunction, nullptr,
                  registryChangedEsId);
    } catch (...) {
        // The flag must fall or no later call would try again. The notes are dropped, as there is
        // no watch they could be made good for.
        registryWatchPending = false;
        checkedWhileWatchPending.clear();
        throw;
    }
    // Cleared before the notes are worked through, so a callback run from there no longer finds
    // the watch pending.
    registryWatchPending = false;
    tellWhoLeftWhileWatchPending();
}

// True for a request without an origin; the program's own work is checked without a watch. For
// others the watch comes before the check, so that a removal after the check is heard of.
bool OpalInstance::holdsWatchedInstance(const OpalReceivedRequest& request, uint64_t instId) {
    if (!request.origin()) return true;
    if (request.origin()->programWork()) return request.isCallersInstance(instId);
    subscribeInstanceRegistryChanged();
    // Still pending means an outer call is subscribing. The removal could slip in before its
    // stream exists, so the pair is noted, with the origin kept for a second look.
    if (registryWatchPending) checkedWhileWatchPending.emplace_back(request.origin()->keep(), instId);
    return request.isCallersInstance(instId);
}

void OpalInstance::tellWhoLeftWhileWatchPending() {
    // The list is taken out first, so a note added by a callback during the loop does not disturb
    // it.
    for (const auto& [origin, instId] : std::exchange(checkedWhileWatchPending, {})) {
        if (origin->holdsInstance(instId)) continue;
        // Told as the registry tells a removal; telling one twice is harmless.
        const std::map<std::string, OpalValue> removed{{"EVENT", OpalValue::fromString("removed")},
                                                       {"INST_ID", OpalValue::fromU64(instId)}};
        std::string errorText;
        // Calls the handler directly, so forgetting the instance and telling the callbacks happen
        // as for a real event. The status may be ignored, since the handler logs failures itself.
        ec_OpalInstance_OPAL_INSTANCE_REGISTRY_CHANGED(registryChangedEsId, removed, 0, kGlobalInstId, false,
                                                       errorText);
    }
}

// Lets one thread at a time subscribe, marked by its id in simulationTimeSubscriber; a default id
// means nobody. On success running is set from the answer to simulationTime_get, so it is known
// before the first event.
void OpalInstance::subscribeSimulationTime() {
    const std::thread::id self = std::this_thread::get_id();
    {
        std::unique_lock<std::mutex> lock(runStateMutex);
        if (simulationTimeEsId != kNoEventStream) return;
        if (simulationTimeSubscriber != std::thread::id()) {
            // Under way: the delivering thread, which the subscription may
            // need, answers from the flags as they stand; others wait.
            if (simulationTimeSubscriber == self || channelThread_ == self) return;
            // The wait also ends when the other thread has failed. Then there is still no stream,
            // and this thread takes over the attempt.
            runStateChanged.wait(lock, [&] { return simulationTimeSubscriber == std::thread::id(); });
            if (simulationTimeEsId != kNoEventStream) return;
        }
        simulationTimeSubscriber = self;
    }
    // The requests leave without the lock: an event delivered on this thread
    // while they wait takes it.
    uint64_t esId = kNoEventStream;
    bool nowRunning = false;
    try {
        static const std::vector<std::string> kRunningField{"RUNNING"};
        // The stream is made before the state is asked for. The other way round, a change between
        // the two requests would go unnoticed.
        subscribe(kSimulationTimeInstId, "OPAL_SIMULATION_TIME_EVENT", kSimulationTimeFunction,
                  &kRunningField, esId);
        OpalOutgoingRequest request;
        request.beginRequest("simulationTime_get", kSimulationTimeInstId);
        if (throwingCaller.sendRequest(request)) {
            uint64_t ticks = 0;
            uint64_t tickHz = 0;
            readSimulationTimeResult(request.result, ticks, tickHz, nowRunning);
        }
    } catch (...) {
        {
            std::lock_guard<std::mutex> lock(runStateMutex);
            // If only the query failed, esId already names a live stream. Keeping it lets a later
            // call do without a second one and lets it be destroyed.
            simulationTimeEsId = esId;
            simulationTimeSubscriber = std::thread::id();
        }
        // Without this, threads waiting for the subscriber would sleep on after the failure.
        runStateChanged.notify_all();
        throw;
    }
    {
        std::lock_guard<std::mutex> lock(runStateMutex);
        simulationTimeEsId = esId;
        running = nowRunning;
        simulationTimeSubscriber = std::thread::id();
    }
    runStateChanged.notify_all();
}

void OpalInstance::unsubscribeSimulationTime() {
    uint64_t esId = kNoEventStream;
    {
        std::lock_guard<std::mutex> lock(runStateMutex);
        // The swap hands the id to exactly one caller, so two threads cannot destroy the same
        // stream. The request itself leaves after the lock is released.
        std::swap(esId, simulationTimeEsId);
        // No more events will correct the flag, so it must not stay true.
        running = false;
    }
    const OpalProgramWork program(nullptr);
    if (esId != kNoEventStream) throwingCaller.eventStream_destroy(kSimulationTimeInstId, esId);
}

void OpalInstance::setShutdownLeaveCallback(EventCallback callback) {
    shutdownLeaveCallback = std::move(callback);
    subscribeShutdownLeave();
}

void OpalInstance::addInstanceRegistryChangedCallback(EventCallback callback) {
    registryChangedCallbacks.push_back(std::move(callback));
    subscribeInstanceRegistryChanged();
}

// Narrows the registry event to removals and returns E_ok, so these callbacks do not spoil the
// status of the event.
void OpalInstance::addInstanceRemovedCallback(std::function<void(uint64_t)> gone) {
    addInstanceRegistryChangedCallback(
        [gone = std::move(gone)](uint64_t, const std::map<std::string, OpalValue>& fields, uint64_t, uint64_t,
                                 bool, std::string&) {
            if (uint64_t removed = 0; removedInstance(fields, removed)) gone(removed);
            return E_ok;
        });
}

void OpalInstance::setSimulationTimeCallback(EventCallback callback) {
    simulationTimeCallback = std::move(callback);
    subscribeSimulationTime();
}

// The simulation time id is swapped out under its lock, the other two are reached in place. All
// end as kNoEventStream, so a second call destroys nothing.
void OpalInstance::destroyGlobalEventStreams() {
    uint64_t simulationTimeStream = kNoEventStream;
    {
        std::lock_guard<std::mutex> lock(runStateMutex);
        std::swap(simulationTimeStream, simulationTimeEsId);
    }
    const std::pair<uint64_t, uint64_t*> streams[] = {
        {kSimulationTimeInstId, &simulationTimeStream},
        {kGlobalInstId, &shutdownLeaveEsId},
        {kGlobalInstId, &registryChangedEsId},
    };
    const OpalProgramWork program(nullptr);
    for (const auto& [instId, esId] : streams) {
        if (*esId != kNoEventStream) reportingCaller.eventStream_destroy(instId, *esId);
        *esId = kNoEventStream;
    }
}

}  // namespace r0main
}  // namespace opal
