// Proxy event sources: sources that another instance implements, listed
// here, whose stream calls are forwarded to that target instance. A shadow
// stream under the target's esId stands for each forwarded stream.
#include <algorithm>
#include <memory>
#include <string>

#include "opal/core/opal_error_exception.h"
#include "opal/events/opal_event_keys.h"
#include "opal/events/opal_instance_event.h"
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

}  // namespace

void OpalInstanceEvent::event_registerProxyEventSource(OpalReceivedRequest& request) {
    std::string name;
    request.getMandatoryArg(kName, name);
    uint64_t targetInstId = callerInstId(request);
    request.getArgU64(kTargetInstId, targetInstId);
    if (hasEventSource(name)) {
        const std::string message =
            "Event already registered with instance Id = " + std::to_string(instance_->getInstId());
        answerError(*instance_, request, E_event_source_already_registered, message.c_str());
        return;
    }
    // A debugger's proxy counts for its connection until it goes.
    ProxyShare share{callerInstId(request), request.owner(), {}};
    OpalConnectionBudget::Refusal refusal;
    if (!takeForOrigin(request.origin(), kProxySourceBytes + name.size(), share.share, refusal)) {
        answerError(*instance_, request, E_unsupported_argument_value,
                    ("Proxy event source: " + budgetBoundText(refusal)).c_str());
        return;
    }
    EventSourceInfo target;
    instance_->throwingCaller.event_getEventSource(targetInstId, target, name);
    EventSourceEntry& entry = addEventSource(name);
    entry.isProxy = true;
    entry.proxyTargetInstId = targetInstId;
    entry.proxyTargetEvSrcId = target.evSrcId;
    if (share.share.counted()) {
        if (!registryCallbackAdded_) subscribeInstanceRegistryChanged();
        proxyShares_.emplace(entry.info.evSrcId, std::move(share));
    }
    answerNull(*instance_, request);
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
    std::string failure;
    const OpalErrorCode code = removeProxySource(found->second, failure);
    if (code != E_ok) {
        answerError(*instance_, request, code, failure.c_str());
        return;
    }
    answerNull(*instance_, request);
}

OpalErrorCode OpalInstanceEvent::removeProxySource(uint64_t evSrcId, std::string& failureText) {
    proxyShares_.erase(evSrcId);
    const EventSourceEntry* source = findEntry(evSrcId);
    if (!source) return E_ok;
    const std::vector<uint64_t> esIds = source->proxyEsIds;
    OpalErrorCode failure = E_ok;
    for (uint64_t esId : esIds) {
        try {
            instance_->eventStream_destroy(instance_->getInstId(), esId);
        } catch (const OpalErrorException& error) {
            failure = error.getErrorCode();
            failureText = error.what();
        }
    }
    // The destroys above may have run nested requests, which may have
    // removed the source already.
    EventSourceEntry* entry = findEntry(evSrcId);
    if (!entry) return failure;
    takeOutOfUse(evSrcId, *entry);
    // Its id is never given again: nothing but a shadow left behind names it.
    if (entry->proxyEsIds.empty()) entries_.erase(evSrcId);
    return failure;
}

void OpalInstanceEvent::removeProxySourcesOf(uint64_t registrar) {
    std::vector<uint64_t> gone;
    for (const auto& [evSrcId, share] : proxyShares_)
        if (share.registrar == registrar) gone.push_back(evSrcId);
    for (const uint64_t evSrcId : gone) {
        std::string failure;
        if (removeProxySource(evSrcId, failure) != E_ok) logger.error("%s\n", failure.c_str());
    }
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
    if (!registryCallbackAdded_) subscribeInstanceRegistryChanged();

    const uint64_t targetInstId = source.proxyTargetInstId;
    // The target's stream counts for the caller there as well.
    if (!takeStreamShare(request, targetInstId, shares.target)) return;
    uint64_t esId = 0;
    instance_->throwingCaller.eventStream_create(targetInstId, esId, args);
    const char* refusal = nullptr;
    if (esId < args.minEsId) {
        refusal = "Error: Target event stream Id is less than the minimum requested";
    } else if (esId >= kMaxStreamIds || getStream(esId)) {
        refusal = "Error: Target event stream Id is out of range";
    }
    if (refusal) {
        answerError(*instance_, request, E_internal_error, refusal);
        instance_->reportingCaller.eventStream_destroy(targetInstId, esId);
        return;
    }
    source.proxyEsIds.push_back(esId);
    auto shadow = std::make_unique<OpalEventStream>(nullptr);
    shadow->proxy = true;
    shadow->proxyTargetInstId = targetInstId;
    shadow->setStreamProperties(instance_, &source.info, ecInstId, args.ecFunc, esId, args.syncEc);
    shadow->owner = request.owner();
    if (esId >= streams_.size()) {
        for (uint64_t id = streams_.size(); id < esId; ++id) freeStreamIds_.push_back(id);
        streams_.resize(esId + 1, nullptr);
    }
    streams_[esId] = shadow.release();
    if (shares.own.counted()) streamShares_[esId] = std::move(shares);
    answerResult(*instance_, request, [&](OpalWordJsonWriter& writer) { writer.writeU64(esId); });
}

bool OpalInstanceEvent::proxyEventStreamDestroy(OpalReceivedRequest& request, EventStream& stream) {
    try {
        instance_->eventStream_destroy(stream.proxyTargetInstId, stream.esId);
    } catch (const OpalErrorException& failure) {
        answerError(*instance_, request, failure.getErrorCode(), failure.what());
        return false;
    }
    return true;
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
    OpalOutgoingRequest forward;
    beginForward(forward, call.method, entry.proxyTargetInstId, stream.esId);
    forwardArguments(request, call.args, forward);
    instance_->sendRequest(forward, OpalRequestChannel::Raising);
    switch (call.answer) {
        case ProxyAnswer::Null:
            answerNull(*instance_, request);
            break;
        case ProxyAnswer::U64: {
            uint64_t value = 0;
            forward.result.readU64(value);
            answerResult(*instance_, request, [&](OpalWordJsonWriter& writer) { writer.writeU64(value); });
            break;
        }
        case ProxyAnswer::Object: {
            // Read into a map: the members come back in ascending name order.
            std::map<std::string, OpalValue> state;
            forward.result.readObjectToMap(state);
            answerResult(*instance_, request, [&](OpalWordJsonWriter& writer) { writer.writeObject(state); });
            break;
        }
    }
}

}  // namespace r0main
}  // namespace opal
