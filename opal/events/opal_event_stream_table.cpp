// The event add-on's stream table: id allocation, destruction, what streams
// count for their debuggers, and the watch that removes the streams, event
// buffers and proxy sources of instances that leave the registry.
#include <algorithm>

#include "opal/core/opal_error_exception.h"
#include "opal/core/opal_wordjson.h"
#include "opal/events/opal_instance_event.h"

namespace opal {
namespace r0main {

namespace {

// The field types setTraceRanges accepts, matched exactly. The ":pc" aspect is no field and never
// gets here.
bool isRangeAspectType(const std::string& type) {
    return type == "uint" || type == "int" || type == "bool";
}

}  // namespace

EventStream* OpalInstanceEvent::getStream(uint64_t esId) const {
    return esId < streams_.size() ? streams_[esId] : nullptr;
}

// The null check comes first because an esId from a request may lie beyond the table or name a
// freed slot. Both give the same false as a stream the request may not touch.
bool OpalInstanceEvent::holdsStreamFor(const OpalReceivedRequest& request, uint64_t esId) const {
    const EventStream* stream = getStream(esId);
    return stream && request.mayTouch(stream->owner);
}

uint64_t OpalInstanceEvent::allocateStreamId(uint64_t minEsId) {
    // This bound also keeps minEsId + 1 below from wrapping around and a request from sizing the
    // table at will. 65535 is the largest value that passes.
    if (minEsId >= kMaxStreamIds) {
        throw OpalErrorExceptionString(E_unsupported_argument_value, "minEsId must be below 65536",
                                       std::string());
    }
    // Freed ids are kept in the order they were released, not sorted, so this gives the first that
    // fits and not the smallest: with 7 and 3 free, in that order, and minEsId 2, the result is 7.
    const auto reusable = std::find_if(freeStreamIds_.begin(), freeStreamIds_.end(),
                                       [&](uint64_t id) { return id >= minEsId; });
    if (reusable != freeStreamIds_.end()) {
        const uint64_t esId = *reusable;
        freeStreamIds_.erase(reusable);
        return esId;
    }
    const uint64_t used = streams_.size();
    // With 4 slots and minEsId 6 the size becomes 7: ids 4 and 5 go to the free list and 6 is
    // returned. With minEsId 2 and no fitting free id, the size becomes 5 and 4 is returned. The
    // returned slot still holds null until the caller stores its stream.
    const uint64_t size = std::max(used + 1, minEsId + 1);
    if (size > kMaxStreamIds) {
        throw OpalErrorExceptionString(E_error_creating_event_stream, "Too many event streams",
                                       std::string());
    }
    streams_.resize(size, nullptr);
    for (uint64_t id = used; id + 1 < size; ++id) freeStreamIds_.push_back(id);
    return size - 1;
}

bool OpalInstanceEvent::takeStreamShare(OpalReceivedRequest& request, uint64_t instId,
                                        OpalConnectionBudget::Share& share) {
    // The whole request is counted, at eight bytes a word, on top of the flat cost of a stream.
    // After false the request is already answered, so the caller must just return.
    const uint64_t words = getWordJsonValueSize(request.getMessage()[0]);
    OpalConnectionBudget::Refusal refusal;
    if (takeStreamForOrigin(request.origin(), instId, kStreamBytes + words * sizeof(uint64_t), share,
                            refusal))
        return true;
    answerError(*instance_, request, E_error_creating_event_stream, streamRefusalText(refusal).c_str());
    return false;
}

// Only does the bookkeeping: the stream itself must have been destroyed before, since its pointer
// is overwritten here. Erasing the closingShadows_ entry is what makes a pending shadowStayed
// return false.
void OpalInstanceEvent::freeStreamSlot(uint64_t esId) {
    streamShares_.erase(esId);
    streamsByReceiver_.remove(esId);
    closingShadows_.erase(esId);
    streams_[esId] = nullptr;
    freeStreamIds_.push_back(esId);
}

void OpalInstanceEvent::destroyStream(uint64_t esId) {
    // A shadow's entry may go with it: read before the stream goes.
    const EventStream& stream = *streams_[esId];
    const bool shadow = stream.proxy;
    // The 0 is a mere filler, though 0 is also a valid evSrcId: for a stream that is no shadow the
    // function returns before using it.
    const uint64_t evSrcId = shadow ? stream.source->evSrcId : 0;
    destroyEventStream(streams_[esId]);
    freeStreamSlot(esId);
    if (!shadow) return;
    forgetProxyStream(evSrcId, esId);
    // A buffer's route through the shadow goes with it: the proxy's holder
    // sends no more records under its id.
    bufferStreams_.erase({instance_->getInstId(), esId});
    // It points into bufferStreams_ and could be left pointing at the entry just erased. Clearing
    // it when nothing was erased costs only one map lookup.
    lastBufferStream_ = nullptr;
}

void OpalInstanceEvent::subscribeInstanceRegistryChanged() {
    // Set before the attempt, so holdsWatchedInstance does not subscribe again after a failure.
    // The add-on then keeps working, without the automatic removal.
    registryCallbackAdded_ = true;
    try {
        instance_->addInstanceRegistryChangedCallback(
            [this](uint64_t, const std::map<std::string, OpalValue>& fields, uint64_t, uint64_t, bool,
                   std::string&) { return handleInstanceRegistryChanged(fields); });
    } catch (const OpalErrorException& error) {
        logger.warning(
            "Failed to create OPAL_INSTANCE_REGISTRY_CHANGED event stream. GlobalInstance returned %s. This "
            "instance will not be able to automatically destroy event streams for instances that are "
            "unregistered.",
            error.what());
    }
}

bool OpalInstanceEvent::holdsWatchedInstance(const OpalReceivedRequest& request, uint64_t instId) {
    if (!registryCallbackAdded_) subscribeInstanceRegistryChanged();
    return instance_->holdsWatchedInstance(request, instId);
}

OpalErrorCode OpalInstanceEvent::handleInstanceRegistryChanged(
    const std::map<std::string, OpalValue>& fields) {
    const auto event = fields.find("EVENT");
    if (event == fields.end() || event->second.getType() != OpalValue::String ||
        event->second.getAsString() != "removed") {
        // Other changes, and a removal without an INST_ID, are ignored and still answered with
        // E_ok.
        return E_ok;
    }
    const auto instId = fields.find("INST_ID");
    if (instId == fields.end()) return E_ok;
    const uint64_t removed = instId->second.toU64();
    // A stream's end may end others (a shadow's proxy with its last
    // shadow): each is looked at again before it goes.
    for (const uint64_t esId : streamsByReceiver_.take(removed)) {
        // An empty slot was freed by an earlier turn of this loop. The receiver is compared too,
        // so that a slot which now serves another instance is left alone.
        if (streams_[esId] && streams_[esId]->receivingInstance == removed) destroyStream(esId);
    }
    for (const uint64_t evBufId : buffersByCallbackInstance_.take(removed)) {
        if (hasEventBuffer(evBufId)) destroyEventBuffer(evBufId);
    }
    for (const uint64_t evSrcId : proxySourcesByRegistrar_.take(removed)) removeProxySource(evSrcId);
    // Drops the numbers of all waits on this instance, so that instanceStayed gives false when a
    // target's answer comes in later.
    awaitedInstances_.take(removed);
    return E_ok;
}

// The wait is filed under its own number, so several waits on one instance are told apart. The
// counter is shared with awaitShadow and starts at 1.
uint64_t OpalInstanceEvent::awaitInstance(uint64_t instId) {
    awaitedInstances_.add(instId, ++nextAwaited_);
    return nextAwaited_;
}

bool OpalInstanceEvent::instanceStayed(uint64_t awaited) {
    return awaitedInstances_.remove(awaited);
}

// One number is kept per shadow: a second wait on the same esId replaces the first, whose check
// then fails.
uint64_t OpalInstanceEvent::awaitShadow(uint64_t esId) {
    closingShadows_[esId] = ++nextAwaited_;
    return nextAwaited_;
}

bool OpalInstanceEvent::shadowStayed(uint64_t esId, uint64_t awaited) {
    const auto closing = closingShadows_.find(esId);
    // The number guards against a reused esId. If shadow 5 was awaited as 8, went away, and a new
    // shadow 5 is awaited as 9, the late check with 8 gives false and leaves the entry of 9 in
    // place.
    if (closing == closingShadows_.end() || closing->second != awaited) return false;
    closingShadows_.erase(closing);
    return true;
}

OpalErrorCode setTraceRanges(EventStream& stream, const std::string& aspect,
                             const std::vector<uint64_t>& ranges) {
    // Every check comes before the first assignment, so a refused call leaves the stream's old
    // ranges working. An empty list passes here (0 % 3 is 0), but its aspect must still be a valid
    // one.
    if (ranges.size() % 3 != 0) return E_not_supported_for_event_source;
    if (aspect != ":pc") {
        const std::vector<EventFieldInfo>& fields = stream.source->fields;
        const auto field = std::find_if(fields.begin(), fields.end(),
                                        [&](const EventFieldInfo& f) { return f.name == aspect; });
        if (field == fields.end() || !isRangeAspectType(field->type)) return E_not_supported_for_event_source;
    }
    // Without ranges the aspect is cleared as well, so the two fields are either both set or both
    // empty.
    stream.traceRangeAspect = ranges.empty() ? std::string() : aspect;
    stream.traceRanges = ranges;
    return E_ok;
}

}  // namespace r0main
}  // namespace opal
