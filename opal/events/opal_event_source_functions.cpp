// The event add-on's functions that list its sources and create streams on
// them.
#include <memory>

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

// Serves both as the start of the default callback name and as the test of a given one. The test
// compares exactly 3 characters, so a prefix of another length needs that count changed with it.
constexpr char kCallbackPrefix[] = "ec_";

}  // namespace

// The upper 32 bits of a request id hold the caller's instance id: 0x0000000500000007 gives 5. A
// notification has no id to take it from and gives 0.
uint64_t callerInstId(const OpalReceivedRequest& request) {
    return request.isNotification() ? 0 : request.getRequestId() >> 32;
}

void OpalInstanceEvent::event_getEventSources(OpalReceivedRequest& request) {
    answerResult(*instance_, request, [&](OpalWordJsonWriter& writer) {
        RecordArrayWriter array(writer);
        for (const auto& [evSrcId, entry] : entries_) {
            // A skipped entry must also skip countElement, because the array's count has to match
            // the elements written.
            if (!entry.inUse || entry.info.isHidden) continue;
            writeEventSourceInfo(writer, entry.info);
            array.countElement();
        }
    });
}

// Finds a source by name, hidden ones included, since isHidden is tested only when listing. names_
// and entries_ have to be kept in step: at() throws for an id that has no entry.
void OpalInstanceEvent::event_getEventSource(OpalReceivedRequest& request) {
    std::string name;
    request.getMandatoryArg(kName, name);
    const auto found = names_.find(name);
    if (found == names_.end()) {
        answerError(*instance_, request, E_unknown_event_source, "Unknown event source");
        return;
    }
    answerResult(*instance_, request, [&](OpalWordJsonWriter& writer) {
        writeEventSourceInfo(writer, entries_.at(found->second).info);
    });
}

void OpalInstanceEvent::eventStream_create(OpalReceivedRequest& request) {
    uint64_t evSrcId = 0;
    uint64_t ecInstId = 0;
    request.getMandatoryArgU64(kEvSrcId, evSrcId);
    request.getMandatoryArgU64(kEcInstId, ecInstId);
    // Tested before the source id, so a request with both ids wrong is told about the callback
    // instance.
    if (!holdsWatchedInstance(request, ecInstId)) {
        answerError(*instance_, request, E_unknown_callback_instance_id,
                    "ecInstId must be an instance registered on this connection.");
        return;
    }
    EventSourceEntry* source = findEntry(evSrcId);
    if (!source || !source->inUse) {
        answerError(*instance_, request, E_unknown_event_source_id, "Unknown event source id");
        return;
    }
    StreamShares shares;
    if (!takeStreamShare(request, instance_->getInstId(), shares.own)) return;
    // Kept as the base for countTraceRanges, which later resizes the share to this size plus the
    // bytes of the ranges.
    shares.createdBytes = shares.own.bytes();
    if (source->isProxy) {
        proxyEventStreamCreate(request, *source, ecInstId, std::move(shares));
        return;
    }
    createStream(request, *source, ecInstId, std::move(shares));
}

// Reads the arguments, lets the source's delegate make the stream, gives it an id and its
// properties, and enables it last. Once it has its slot, a failure has to undo the slot as well as
// the stream.
void OpalInstanceEvent::createStream(OpalReceivedRequest& request, EventSourceEntry& source,
                                     uint64_t ecInstId, StreamShares shares) {
    const EventSourceInfo& info = source.info;
    std::vector<std::string> fieldNames;
    if (request.getParams().findMember(kFields)) {
        request.getMandatoryArgWith(
            kFields, fieldNames,
            [](OpalWordJsonReader& reader, std::vector<std::string>& out) { reader.readStringArray(out); });
    } else {
        // Without a fields argument the stream is asked for each field of the source, in the
        // source's own order.
        for (const EventFieldInfo& field : info.fields) fieldNames.push_back(field.name);
    }
    std::string ecFunc;
    request.getArgString(kEcFunc, ecFunc);
    // An absent and an empty ecFunc both get the default: a source named INST gives ec_INST. A
    // given name shorter than the prefix, such as "ec", fails the comparison and is refused.
    if (ecFunc.empty()) {
        ecFunc = kCallbackPrefix + info.name;
    } else if (ecFunc.compare(0, 3, kCallbackPrefix) != 0) {
        answerError(*instance_, request, E_unsupported_argument_value, "ecFunc must always start with 'ec_'");
        return;
    }
    bool syncEc = false;
    bool counter = false;
    bool disable = false;
    bool isProxy = false;
    std::map<std::string, OpalValue> options;
    request.getArgBool(kSyncEc, syncEc);
    request.getArgBool(kCounter, counter);
    request.getArgBool(kDisable, disable);
    const bool hasOptions = request.getArgMap(kOptions, options);
    request.getArgBool(kIsProxy, isProxy);
    uint64_t startVal = 0;
    EventCounterMode counterMode;
    if (counter) {
        // The start value and the mode are read only for a counter; without counter they are
        // ignored even when present.
        request.getArgU64(kStartVal, startVal);
        if (request.getParams().findMember(kCounterMode))
            request.getMandatoryArgWith(kCounterMode, counterMode, readEventCounterMode);
    }

    EventStream* created = nullptr;
    const OpalErrorCode code = source.streamCreateDelegate(created, info, fieldNames);
    if (code != E_ok) {
        answerError(*instance_, request, code, "Failed to create the event stream");
        return;
    }
    // Owned here until it has a slot: a refused id deletes it.
    std::unique_ptr<EventStream> stream(created);
    uint64_t minEsId = 0;
    request.getArgU64(kMinEsId, minEsId);
    const uint64_t esId = allocateStreamId(minEsId);
    streams_[esId] = stream.release();
    EventStream& live = *streams_[esId];
    // Set before the stream is enabled, because an enabled stream can emit at once and beginEvent
    // needs the callback name and receiver. The stream keeps the pointer to info, so the source's
    // entry must outlive it.
    live.setStreamProperties(instance_, &info, ecInstId, ecFunc, esId, syncEc);
    streamsByReceiver_.add(ecInstId, esId);
    live.owner = request.owner();
    live.logger = &logger;
    live.rateLostLines = true;
    if (counter) live.setCounter(startVal, counterMode);
    // The callbacks then report the caller's instance as sInstId instead of this one.
    if (isProxy) live.sourceInstIdOverride = callerInstId(request);

    std::string message;
    OpalErrorCode failure = E_ok;
    if (hasOptions) {
        failure = live.setOptions(options, true, message);
        message = "Error setting options for event '" + info.name + "': " + message;
    }
    if (failure == E_ok && !disable) {
        failure = live.enable();
        message = "Failed to enable event stream for event '" + info.name + "'";
    }
    if (failure != E_ok) {
        // Neither failure leaves an enabled stream: options are set before enable is tried, and a
        // failed enable must not leave the stream in its set. It is therefore deleted without a
        // disable, and then its slot is freed.
        delete &live;
        freeStreamSlot(esId);
        answerError(*instance_, request, failure, message.c_str());
        return;
    }
    // Stored only once the stream is complete. An uncounted share gets no entry, which
    // countTraceRanges takes as no bound.
    if (shares.own.counted()) streamShares_[esId] = std::move(shares);
    answerResult(*instance_, request, [&](OpalWordJsonWriter& writer) { writer.writeU64(esId); });
}

}  // namespace r0main
}  // namespace opal
