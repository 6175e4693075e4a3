// Proxy event sources: sources that another instance implements, listed
// here, whose stream calls are forwarded to that target instance. A shadow
// stream under the target's esId stands for each forwarded stream.
#include <algorithm>
#include <memory>
#include <string>

#include "opal/core/opal_error_exception.h"
#include "opal/events/opal_event_keys.h"
#include "opal/events/opal_instance_event.h"
#include "opal/instance/opal_held_request.h"
#include "opal/records/opal_event_counter_mode.h"
#include "opal/records/opal_record_codec.h"
#include "opal/records/opal_record_keys.h"

namespace opal {
namespace r0main {

using namespace recordkeys;
using namespace eventkeys;

namespace {

// A request to the target with "instId" and "esId" first; the caller adds
// what follows and sends it.
void beginForward(OpalOutgoingRequest& request, const char* method, uint64_t targetInstId, uint64_t esId) {
    request.beginRequest(method, targetInstId);
    request.getParams().addU64(kEsId, esId);
}

void readMap(OpalWordJsonReader& reader, std::map<std::string, OpalValue>& out) {
    reader.readObjectToMap(out);
}

// What a forwarded call reads besides "esId", and how its answer is given.
enum class ProxyArgs { None, Ranges, Options, Action };
enum class ProxyAnswer { Null, U64, Object };

// The forwarded calls other than create and destroy; each goes to the target
// under its own name.
struct ProxyCall {
    const char* method;
    ProxyArgs args;
    ProxyAnswer answer;
};

constexpr ProxyCall kProxyCalls[] = {
    {"eventStream_enable", ProxyArgs::None, ProxyAnswer::Null},
    {"eventStream_disable", ProxyArgs::None, ProxyAnswer::Null},
    {"eventStream_getCounter", ProxyArgs::None, ProxyAnswer::U64},
    {"eventStream_setTraceRanges", ProxyArgs::Ranges, ProxyAnswer::Null},
    {"eventStream_getState", ProxyArgs::None, ProxyAnswer::Object},
    {"eventStream_flush", ProxyArgs::None, ProxyAnswer::Null},
    {"eventStream_setOptions", ProxyArgs::Options, ProxyAnswer::Null},
    {"eventStream_action", ProxyArgs::Action, ProxyAnswer::Null},
};

const ProxyCall& findProxyCall(const std::string& method) {
    for (const ProxyCall& call : kProxyCalls)
        if (method == call.method) return call;
    throw OpalInternalError("Internal Error: " + method + " is not forwarded to a proxy target");
}

// Appends the arguments that the call reads from the request.
void forwardArguments(OpalReceivedRequest& request, ProxyArgs args, OpalOutgoingRequest& forward) {
    OpalWordJsonObjectWriter& params = forward.getParams();
    OpalWordJsonWriter& writer = forward.messageBuffer;
    switch (args) {
        case ProxyArgs::Ranges: {
            std::vector<uint64_t> ranges;
            std::string aspect;
            request.getMandatoryArgU64Array(kRanges, ranges);
            request.getMandatoryArg(kAspect, aspect);
            writer.writeKey(kRanges);
            writeU64Array(writer, ranges);
            params.countMember();
            params.addString(kAspect, aspect);
            break;
        }
        case ProxyArgs::Options: {
            std::map<std::string, OpalValue> options;
            request.getMandatoryArgWith(kOptions, options, readMap);
            writer.writeKey(kOptions);
            writer.writeObject(options);
            params.countMember();
            break;
        }
        case ProxyArgs::Action: {
            BreakpointAction action;
            request.getMandatoryArgWith(kAction, action,
                                        [](OpalWordJsonReader& reader, BreakpointAction& out) {
                                            readBreakpointAction(reader, out, kAllOnes);
                                        });
            writer.writeKey(kAction);
            OpalWordJsonObjectWriter object = writer.beginObject();
            object.addString(kAction, action.action);
            if (action.esId != kAllOnes) object.addU64(kEsId, action.esId);
            object.close();
            params.countMember();
            break;
        }
        case ProxyArgs::None:
            break;
    }
}

// The target's answer to a forwarded call, passed on as the call gives it.
void passOnAnswer(OpalInstance& instance, OpalReceivedRequest& request, ProxyAnswer answer,
                  OpalOutgoingRequest& answered) {
    if (answered.errorCode != E_ok) {
        answerError(instance, request, answered.errorCode, answered.errorMessage.c_str());
        return;
    }
    switch (answer) {
        case ProxyAnswer::Null:
            answerNull(instance, request);
            break;
        case ProxyAnswer::U64: {
            uint64_t value = 0;
            answered.result.readU64(value);
            answerResult(instance, request, [&](OpalWordJsonWriter& writer) { writer.writeU64(value); });
            break;
        }
        case ProxyAnswer::Object: {
            // Read into a map: the members come back in ascending name order.
            std::map<std::string, OpalValue> state;
            answered.result.readObjectToMap(state);
            answerResult(instance, request, [&](OpalWordJsonWriter& writer) { writer.writeObject(state); });
            break;
        }
    }
}

std::string alreadyRegisteredText(OpalInstance& instance) {
    return "Event already registered with instance Id = " + std::to_string(instance.getInstId());
}

}  // namespace

void OpalInstanceEvent::event_registerProxyEventSource(OpalReceivedRequest& request) {
    std::string name;
    request.getMandatoryArg(kName, name);
    uint64_t targetInstId = callerInstId(request);
    request.getArgU64(kTargetInstId, targetInstId);
    // Owned by the registering instance, which a connection's notification
    // does not name: it would outlive the connection.
    if (request.namesNoCaller()) {
        answerError(*instance_, request, E_unsupported_argument_value,
                    "Proxy event source: a connection registers proxy event sources by request");
        return;
    }
    const uint64_t registrar = callerInstId(request);
    if (!holdsWatchedInstance(request, registrar)) {
        answerError(*instance_, request, E_unknown_instance_id, "the registering instance has gone");
        return;
    }
    if (hasEventSource(name) || proxyNamesWaiting_.holds(name)) {
        answerError(*instance_, request, E_event_source_already_registered,
                    alreadyRegisteredText(*instance_).c_str());
        return;
    }
    // A debugger's proxy counts for its connection until it goes, also while
    // the target is asked about it.
    auto share = std::make_shared<ProxyShare>(ProxyShare{registrar, request.owner(), {}});
    OpalConnectionBudget::Refusal refusal;
    if (!takeForOrigin(request.origin(), kProxySourceBytes + name.size(), share->share, refusal)) {
        answerError(*instance_, request, E_unsupported_argument_value,
                    ("Proxy event source: " + budgetBoundText(refusal)).c_str());
        return;
    }
    // The target may be a debugger's instance: the registration waits for
    // its answer, the thread serves others meanwhile.
    auto ask = std::make_shared<OpalOutgoingRequest>();
    beginEventGetEventSource(*ask, targetInstId, name);
    // Held first: past the budget it throws before the registrar is awaited.
    OpalHeldRequest held(request);
    const uint64_t awaited = awaitInstance(share->registrar);
    instance_->requestSender.sendRequestThen(ask, [this, held = std::move(held), name, targetInstId, share,
                                                   awaited, reserved = proxyNamesWaiting_.reserve(name)](
                                                      OpalOutgoingRequest& answered) mutable {
        reserved.reset();
        const bool registrarStayed = instanceStayed(awaited);
        instance_->functionDecoder.resume(held, [&](OpalReceivedRequest& request) {
            if (!registrarStayed) {
                answerError(*instance_, request, E_unknown_instance_id, "the registering instance has gone");
                return;
            }
            if (answered.errorCode != E_ok) {
                answerError(*instance_, request, answered.errorCode, answered.errorMessage.c_str());
                return;
            }
            // The instance's owner may have added the name meanwhile.
            if (hasEventSource(name)) {
                answerError(*instance_, request, E_event_source_already_registered,
                            alreadyRegisteredText(*instance_).c_str());
                return;
            }
            EventSourceInfo target;
            readEventSourceInfo(answered.result, target);
            EventSourceEntry& entry = addEventSource(name);
            entry.isProxy = true;
            entry.proxyTargetInstId = targetInstId;
            entry.proxyTargetEvSrcId = target.evSrcId;
            if (share->share.counted()) {
                proxySourcesByRegistrar_.add(share->registrar, entry.info.evSrcId);
                proxyShares_.emplace(entry.info.evSrcId, std::move(*share));
            }
            answerNull(*instance_, request);
        });
    });
}

void OpalInstanceEvent::event_unregisterProxyEventSource(OpalReceivedRequest& request) {
    std::string name;
    request.getMandatoryArg(kName, name);
    const std::string self = std::to_string(instance_->getInstId());
    const auto found = names_.find(name);
    // Another connection's proxy source is as unknown to it as none.
    const auto share = found == names_.end() ? proxyShares_.end() : proxyShares_.find(found->second);
    if (found == names_.end() || (entries_.at(found->second).isProxy &&
                                  !request.mayTouch(share == proxyShares_.end() ? 0 : share->second.owner))) {
        answerError(*instance_, request, E_unknown_event_source,
                    ("Event is unknown to instance ID = " + self).c_str());
        return;
    }
    if (!entries_.at(found->second).isProxy) {
        answerError(*instance_, request, E_unknown_event_source,
                    ("Event is not registered with instance ID = " + self).c_str());
        return;
    }
    removeProxySource(found->second);
    answerNull(*instance_, request);
}

void OpalInstanceEvent::removeProxySource(uint64_t evSrcId) {
    proxyShares_.erase(evSrcId);
    proxySourcesByRegistrar_.remove(evSrcId);
    EventSourceEntry* entry = findEntry(evSrcId);
    if (!entry) return;
    const std::vector<uint64_t> esIds = entry->proxyEsIds;
    for (const uint64_t esId : esIds) dropShadow(esId);
    // The last shadow's end has taken the entry of a source no longer in use.
    entry = findEntry(evSrcId);
    if (!entry) return;
    takeOutOfUse(evSrcId, *entry);
    if (entry->proxyEsIds.empty()) entries_.erase(evSrcId);
}

void OpalInstanceEvent::dropShadow(uint64_t esId) {
    EventStream* stream = getStream(esId);
    if (!stream || !stream->proxy) return;
    instance_->dropEventStream(stream->proxyTargetInstId, esId, stream->proxyOwner.get());
    destroyStream(esId);
}

EventSourceEntry& OpalInstanceEvent::getProxyTarget(const EventStream& stream) {
    if (!stream.proxy) {
        throw OpalInternalError(
            "Internal Error: Not a proxy event source. Call IsProxyForOtherInstance() function before "
            "calling "
            "this.");
    }
    // Through the stream's own entry: a name registered again later names
    // another entry.
    EventSourceEntry* entry = findEntry(stream.source->evSrcId);
    if (!entry || !entry->inUse || !entry->isProxy) {
        throw OpalInternalError(
            "Internal Error: Event stream has unknown event source name in this Opal instance. Opal instance "
            "= " +
            instance_->getInstName() + " Event name = " + stream.source->name);
    }
    return *entry;
}

void OpalInstanceEvent::proxyEventStreamCreate(OpalReceivedRequest& request, EventSourceEntry& source,
                                               uint64_t ecInstId, StreamShares shares) {
    std::vector<std::string> fields;
    const bool hasFields = request.getParams().findMember(kFields);
    if (hasFields) {
        request.getMandatoryArgWith(
            kFields, fields,
            [](OpalWordJsonReader& reader, std::vector<std::string>& out) { reader.readStringArray(out); });
    }
    OpalEventStreamCreateArgs args;
    args.evSrcId = source.proxyTargetEvSrcId;
    args.ecInstId = ecInstId;
    args.fields = hasFields ? &fields : nullptr;
    request.getArgString(kEcFunc, args.ecFunc);
    request.getArgBool(kSyncEc, args.syncEc);
    request.getArgBool(kCounter, args.counter);
    request.getArgBool(kDisable, args.disable);
    request.getArgU64(kStartVal, args.startVal);
    EventCounterMode counterMode;
    if (request.getParams().findMember(kCounterMode)) {
        request.getMandatoryArgWith(kCounterMode, counterMode, readEventCounterMode);
        args.counterMode = &counterMode;
    }
    std::map<std::string, OpalValue> options;
    if (request.getArgMap(kOptions, options)) args.options = &options;
    uint64_t minEsId = 0;
    request.getArgU64(kMinEsId, minEsId);
    args.minEsId = std::max<uint64_t>(minEsId, streams_.size());
    args.isProxy = true;

    // The target's stream is made for the caller, whose origin the request
    // carries: in this process the target counts it for the caller's
    // connection, checks its receiver and lets only it change the stream.
    const uint64_t targetInstId = source.proxyTargetInstId;
    // The target may be a debugger's instance: the creation waits for its
    // answer, the thread serves others meanwhile.
    auto ask = std::make_shared<OpalOutgoingRequest>();
    beginEventStreamCreate(*ask, targetInstId, args);
    auto kept = std::make_shared<StreamShares>(std::move(shares));
    OpalHeldRequest held(request);  // before the receiver is awaited: past the budget it throws
    const ShadowPlan plan{source.info.evSrcId, targetInstId,           ecInstId, args.minEsId, args.ecFunc,
                          args.syncEc,         awaitInstance(ecInstId)};
    instance_->requestSender.sendRequestThen(
        ask, [this, held = std::move(held), plan, kept](OpalOutgoingRequest& answered) {
            const bool receiverStayed = instanceStayed(plan.awaited);
            instance_->functionDecoder.resume(held, [&](OpalReceivedRequest& request) {
                if (answered.errorCode != E_ok) {
                    answerError(*instance_, request, answered.errorCode, answered.errorMessage.c_str());
                    return;
                }
                uint64_t esId = 0;
                answered.result.readU64(esId);
                addShadow(request, plan, receiverStayed, esId, std::move(*kept));
            });
        });
}

void OpalInstanceEvent::addShadow(OpalReceivedRequest& request, const ShadowPlan& plan, bool receiverStayed,
                                  uint64_t esId, StreamShares shares) {
    // The source may have gone while the target was asked, and with it the
    // receiver; a second creation may have taken the id.
    EventSourceEntry* source = findEntry(plan.evSrcId);
    const bool sourceStayed =
        source && source->inUse && source->isProxy && source->proxyTargetInstId == plan.targetInstId;
    OpalErrorCode code = E_internal_error;
    const char* refusal = nullptr;
    if (!sourceStayed) {
        code = E_unknown_event_source_id;
        refusal = "Unknown event source id";
    } else if (!receiverStayed) {
        code = E_unknown_callback_instance_id;
        refusal = "the receiving instance has gone";
    } else if (esId < plan.minEsId) {
        refusal = "Error: Target event stream Id is less than the minimum requested";
    } else if (esId >= kMaxStreamIds || getStream(esId)) {
        refusal = "Error: Target event stream Id is out of range";
    }
    if (refusal) {
        answerError(*instance_, request, code, refusal);
        instance_->dropEventStream(plan.targetInstId, esId, request.origin());
        return;
    }
    source->proxyEsIds.push_back(esId);
    auto shadow = std::make_unique<OpalEventStream>(nullptr);
    shadow->proxy = true;
    shadow->proxyTargetInstId = plan.targetInstId;
    shadow->setStreamProperties(instance_, &source->info, plan.ecInstId, plan.ecFunc, esId, plan.syncEc);
    shadow->owner = request.owner();
    if (request.origin()) shadow->proxyOwner = request.origin()->keep();
    if (esId >= streams_.size()) {
        for (uint64_t id = streams_.size(); id < esId; ++id) freeStreamIds_.push_back(id);
        streams_.resize(esId + 1, nullptr);
    } else {
        // A free slot below the table's end, which the table may hand out.
        freeStreamIds_.erase(std::remove(freeStreamIds_.begin(), freeStreamIds_.end(), esId),
                             freeStreamIds_.end());
    }
    streams_[esId] = shadow.release();
    streamsByReceiver_.add(plan.ecInstId, esId);
    if (shares.own.counted()) streamShares_[esId] = std::move(shares);
    answerResult(*instance_, request, [&](OpalWordJsonWriter& writer) { writer.writeU64(esId); });
}

void OpalInstanceEvent::proxyEventStreamDestroy(OpalReceivedRequest& request, uint64_t esId) {
    const EventStream& stream = *getStream(esId);
    auto ask = std::make_shared<OpalOutgoingRequest>();
    beginEventStreamDestroy(*ask, stream.proxyTargetInstId, esId);
    OpalHeldRequest held(request);  // before the shadow is awaited: past the budget it throws
    // Ends with the shadow, however it ends meanwhile.
    const uint64_t awaited = awaitShadow(esId);
    instance_->requestSender.sendRequestThen(
        ask, [this, held = std::move(held), esId, awaited](OpalOutgoingRequest& answered) {
            const bool stayed = shadowStayed(esId, awaited);
            instance_->functionDecoder.resume(held, [&](OpalReceivedRequest& request) {
                // A refusal leaves the shadow; one gone meanwhile is as destroyed.
                if (answered.errorCode != E_ok) {
                    answerError(*instance_, request, answered.errorCode, answered.errorMessage.c_str());
                    return;
                }
                if (stayed) destroyStream(esId);
                answerNull(*instance_, request);
            });
        });
}

void OpalInstanceEvent::forgetProxyStream(uint64_t evSrcId, uint64_t esId) {
    EventSourceEntry* entry = findEntry(evSrcId);
    if (!entry) return;
    std::vector<uint64_t>& esIds = entry->proxyEsIds;
    const auto listed = std::find(esIds.begin(), esIds.end(), esId);
    if (listed != esIds.end()) esIds.erase(listed);
    if (!entry->inUse && esIds.empty()) entries_.erase(evSrcId);
}

void OpalInstanceEvent::proxyEventStreamForward(OpalReceivedRequest& request, EventStream& stream) {
    const ProxyCall& call = findProxyCall(request.getMethodName());
    const EventSourceEntry& entry = getProxyTarget(stream);
    auto forward = std::make_shared<OpalOutgoingRequest>();
    beginForward(*forward, call.method, entry.proxyTargetInstId, stream.esId);
    forwardArguments(request, call.args, *forward);
    // The target may be a debugger's instance: the call waits for its
    // answer, the thread serves others meanwhile.
    instance_->requestSender.sendRequestThen(forward, [this, held = OpalHeldRequest(request),
                                                       answer = call.answer](OpalOutgoingRequest& answered) {
        instance_->functionDecoder.resume(
            held, [&](OpalReceivedRequest& request) { passOnAnswer(*instance_, request, answer, answered); });
    });
}

}  // namespace r0main
}  // namespace opal
