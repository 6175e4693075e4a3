// The event add-on's event buffers: their functions, the callback that fills
// them, their sends, and the step answers the instance takes from them.
#include <optional>

#include "opal/core/opal_error_exception.h"
#include "opal/core/opal_wordjson.h"
#include "opal/events/opal_event_keys.h"
#include "opal/events/opal_instance_event.h"
#include "opal/records/opal_record_arguments.h"
#include "opal/records/opal_record_codec.h"
#include "opal/records/opal_record_keys.h"

namespace opal {
namespace r0main {

using namespace recordkeys;
using namespace eventkeys;

namespace {

constexpr uint64_t kDefaultBufferSize = 1048576;

// The members of an incoming buffer event, found in one pass over its
// params: the hot path of every buffered event. The first occurrence of a
// member counts; a member that runs past the params ends the pass, so a
// "fields" value found lies wholly within the message.
struct IncomingEvent {
    const uint64_t* sInstId = nullptr;
    const uint64_t* esId = nullptr;
    const uint64_t* time = nullptr;
    const uint64_t* fields = nullptr;
    size_t fieldsCount = 0;
};

void scanIncomingEvent(OpalWordJsonObjectReader& params, IncomingEvent& event) {
    const uint64_t* member = params.getFirstMember();
    const uint64_t* const end = params.getEnd();
    while (member < end) {
        uint64_t keySize = 0;
        uint64_t valueSize = 0;
        // Most names are one word and most values inline numbers.
        try {
            keySize = wordjson::isOneWordString(member[0]) ? 1 : getWordJsonValueSize(member[0]);
            if (keySize == 0 || keySize >= static_cast<uint64_t>(end - member)) return;
            const uint64_t valueHeader = member[keySize];
            valueSize = wordjson::isInlineNumber(valueHeader) ? 1 : getWordJsonValueSize(valueHeader);
        } catch (const OpalErrorException&) {
            return;  // a code the codec can't size
        }
        const uint64_t* value = member + keySize;
        if (valueSize == 0 || valueSize > static_cast<uint64_t>(end - value)) return;
        // The four names are one word each: one comparison tells them.
        const uint64_t** slot = nullptr;
        if (keySize == 1) {
            const uint64_t key = member[0];
            slot = key == kSInstId.word(0)  ? &event.sInstId
                   : key == kEsId.word(0)   ? &event.esId
                   : key == kTime.word(0)   ? &event.time
                   : key == kFields.word(0) ? &event.fields
                                            : nullptr;
        }
        if (slot && !*slot) {
            *slot = value;
            if (slot == &event.fields) event.fieldsCount = valueSize;
        }
        member = value + valueSize;
    }
}

// The layout the event streams write: "instId", "time", "fields" (an
// Object), "esId" and "sInstId", the numbers in one word each, nothing else.
// Matched word by word it finds what the scan finds; any other layout is
// left to the scan.
bool matchStreamLayout(OpalWordJsonObjectReader& params, IncomingEvent& event) {
    const uint64_t* const first = params.getFirstMember();
    const uint64_t* const end = params.getEnd();
    if (end - first < 6 || first[0] != kInstId.word(0) || !wordjson::isInlineNumber(first[1]) ||
        first[2] != kTime.word(0) || !wordjson::isInlineU64(first[3]) || first[4] != kFields.word(0) ||
        wordjson::topNibble(first[5]) != wordjson::topNibble(wordjson::kObjectHeader))
        return false;
    const uint64_t* const fields = first + 5;
    const uint64_t fieldsCount = getWordJsonValueSize(*fields);
    // The Object and the last two members end the params exactly.
    if (fieldsCount < 2 || static_cast<uint64_t>(end - fields) != fieldsCount + 4) return false;
    const uint64_t* const tail = fields + fieldsCount;
    if (tail[0] != kEsId.word(0) || !wordjson::isInlineU64(tail[1]) || tail[2] != kSInstId.word(0) ||
        !wordjson::isInlineU64(tail[3]))
        return false;
    event = IncomingEvent{tail + 3, tail + 1, first + 3, fields, fieldsCount};
    return true;
}

// A NumberU64 argument found by the scan; all ones when absent. A value in
// another form goes through the request's reader, which also names a
// mismatch.
uint64_t scannedU64(OpalReceivedRequest& request, const uint64_t* value, const OpalPreEncodedKey& key) {
    uint64_t out = kAllOnes;
    if (!value) return out;
    if (wordjson::isInlineU64(value[0])) return value[0];
    if (value[0] == wordjson::kU64Header) return value[1];
    request.getArgU64(key, out);
    return out;
}

static_assert(kSInstId.wordCount() == 1 && kEsId.wordCount() == 1 && kTime.wordCount() == 1 &&
                  kFields.wordCount() == 1,
              "the scanned names are one word each");

}  // namespace

bool OpalInstanceEvent::hasEventBuffer(uint64_t evBufId) const {
    return evBufId < eventBuffers_.size() && eventBuffers_[evBufId];
}

const uint64_t* OpalInstanceEvent::takeEventBufferResponse(uint64_t evBufId, uint64_t requestId) {
    return hasEventBuffer(evBufId) ? eventBuffers_[evBufId]->buildSyncStepResponse(requestId) : nullptr;
}

void OpalInstanceEvent::clearEventBuffer(uint64_t evBufId) {
    if (hasEventBuffer(evBufId)) eventBuffers_[evBufId]->reset();
}

EventBuffer* OpalInstanceEvent::findRequestedBuffer(OpalReceivedRequest& request, uint64_t& evBufId,
                                                    const char* function) {
    request.getMandatoryArgU64(kEvBufId, evBufId);
    EventBuffer* buffer = hasEventBuffer(evBufId) ? eventBuffers_[evBufId].get() : nullptr;
    if (buffer && !request.mayTouch(buffer->owner)) buffer = nullptr;
    if (!buffer) {
        const std::string message = std::string("Unknown event buffer id (in ") + function + "())";
        answerError(*instance_, request, E_unknown_event_buffer_id, message.c_str());
    }
    return buffer;
}

void OpalInstanceEvent::eventBuffer_create(OpalReceivedRequest& request) {
    std::vector<EventStreamInfo> infos;
    getEventStreamInfos(request, infos);
    std::string modeName = "send";
    request.getArgString(kMode, modeName);
    EventBufferMode mode;
    if (!EventBuffer::parseMode(modeName, mode)) {
        answerError(*instance_, request, E_unsupported_mode, "Unknown event buffer mode");
        return;
    }
    uint64_t bufferSize = kDefaultBufferSize;
    request.getArgU64(kBufferSize, bufferSize);
    if (bufferSize > kMaxBufferSize) {
        answerError(*instance_, request, E_unsupported_argument_value, "bufferSize must not exceed 16777216");
        return;
    }
    std::string ebcFunc = "ebc_default";
    request.getArgString(kEbcFunc, ebcFunc);
    uint64_t ebcInstId = callerInstId(request);
    request.getArgU64(kEbcInstId, ebcInstId);
    if (!holdsWatchedInstance(request, ebcInstId)) {
        answerError(*instance_, request, E_unknown_callback_instance_id,
                    "ebcInstId must be an instance registered on this connection.");
        return;
    }
    for (const EventStreamInfo& info : infos) {
        if (info.evSrcId == kAllOnes && info.evSrcName.empty()) {
            answerError(*instance_, request, E_unknown_event_source_id,
                        "Need either event source id or name");
            return;
        }
    }
    // Kept, and counted, while the streams' sources are asked; a buffer
    // without streams is answered at once. Taken first, so that a refusal
    // leaves nothing behind.
    std::optional<OpalHeldRequest> held;
    if (!infos.empty()) held.emplace(request);
    const uint64_t sizeLimit = wordjson::wordsForBytes(bufferSize);
    bool syncEbc = false;
    request.getArgBool(kSyncEbc, syncEbc);
    uint64_t evBufId = freeEventBufferIds_.empty() ? eventBuffers_.size() : freeEventBufferIds_.back();
    const auto created = std::make_shared<EventBuffer>(mode, sizeLimit, ebcFunc, ebcInstId, syncEbc, evBufId,
                                                       instance_->getInstId());
    OpalConnectionBudget::Share share;
    OpalConnectionBudget::Refusal refusal;
    const uint64_t bytes = std::max({sizeLimit * sizeof(uint64_t), kBufferFloorBytes, created->heldBytes()});
    if (!takeForOrigin(request.origin(), bytes, share, refusal)) {
        const uint64_t left = refusal.left < kBufferFloorBytes ? 0 : refusal.left;
        const std::string message =
            "bufferSize must not exceed " + std::to_string(left) + ": " + budgetBoundText(refusal);
        answerError(*instance_, request, E_unsupported_argument_value, message.c_str());
        return;
    }
    created->adoptShare(std::move(share));
    created->owner = request.owner();
    if (request.origin()) created->ownerOrigin = request.origin()->keep();
    created->serial = ++lastBufferSerial_;

    if (freeEventBufferIds_.empty()) {
        eventBuffers_.emplace_back();
    } else {
        freeEventBufferIds_.pop_back();
    }
    eventBuffers_[evBufId] = created;
    buffersByCallbackInstance_.add(ebcInstId, evBufId);
    if (infos.empty()) {
        answerBufferCreated(request, evBufId, infos);
        return;
    }
    addBufferStreams(std::make_shared<BufferCreation>(std::move(*held), evBufId, created, std::move(infos)));
}

void OpalInstanceEvent::eventBuffer_flush(OpalReceivedRequest& request) {
    uint64_t evBufId = 0;
    // An "overwrite" buffer holds no more than the newest records that fit.
    if (!findRequestedBuffer(request, evBufId, "eventBuffer_flush")) return;
    sendEventBuffer(evBufId, EventBufferReason::Flush);
    answerNull(*instance_, request);
}

void OpalInstanceEvent::eventBuffer_destroy(OpalReceivedRequest& request) {
    uint64_t evBufId = 0;
    if (!findRequestedBuffer(request, evBufId, "eventBuffer_destroy")) return;
    destroyEventBuffer(evBufId);
    answerNull(*instance_, request);
}

void OpalInstanceEvent::ec_eventBuffer(OpalReceivedRequest& request) {
    IncomingEvent event;
    if (!matchStreamLayout(request.getParams(), event)) scanIncomingEvent(request.getParams(), event);
    const uint64_t sInstId = scannedU64(request, event.sInstId, kSInstId);
    const uint64_t esId = scannedU64(request, event.esId, kEsId);
    const std::pair<uint64_t, uint64_t> stream(sInstId, esId);
    if (!lastBufferStream_ || lastBufferStream_->first != stream) {
        const auto found = bufferStreams_.find(stream);
        lastBufferStream_ = found == bufferStreams_.end() ? nullptr : &*found;
    }
    // Records come from the buffer's streams, emitted by the program, by
    // the debugger that holds the stream's emitting instance or registered
    // its proxy source, or from the buffer's own connection: another's are
    // as stray as those of no stream.
    if (lastBufferStream_) {
        const BufferRoute& route = lastBufferStream_->second;
        const bool proxyOwners = route.proxyOwner != 0 && request.owner() == route.proxyOwner;
        if (!request.isCallersInstance(route.emitterInstId) && !proxyOwners &&
            !request.mayTouch(eventBuffers_[route.evBufId]->owner))
            lastBufferStream_ = nullptr;
    }
    uint64_t held = 0;
    if (!lastBufferStream_) {
        if (kindLineRate(OpalLineKind::StrayEvents).admitFrom(logger.lineSource.writer(), held))
            logger.warning(
                "Ignoring stray ec_eventBuffer(sInstId=%lld, esId=%lld) call from unknown source instance or "
                "unknown "
                "event stream.%s\n",
                static_cast<long long>(sInstId), static_cast<long long>(esId), heldBackText(held).c_str());
    } else {
        const BufferRoute& route = lastBufferStream_->second;
        const uint64_t time = scannedU64(request, event.time, kTime);
        addBufferEvent(route.evBufId, route.esInfoId, time, event.fields, event.fieldsCount);
    }
    // A caller that waits for an answer gets one.
    if (!request.isNotification()) answerNull(*instance_, request);
}

void OpalInstanceEvent::addBufferEvent(uint64_t evBufId, uint64_t esInfoId, uint64_t time,
                                       const uint64_t* fields, size_t fieldsCount) {
    EventBuffer& buffer = *eventBuffers_[evBufId];
    const EventAdded added = buffer.addEvent(esInfoId, time, fields, fieldsCount);
    if (added == EventAdded::Filled) {
        sendEventBuffer(evBufId, EventBufferReason::Send);
    } else if (added == EventAdded::NoRoom && buffer.mode == EventBufferMode::Send &&
               buffer.eventCount() != 0) {
        // A "send" buffer without room for the record sends what it holds
        // and tries again, unless it went meanwhile.
        const std::shared_ptr<EventBuffer> kept = eventBuffers_[evBufId];
        sendEventBuffer(evBufId, EventBufferReason::Send);
        if (eventBuffers_[evBufId] == kept) addBufferEvent(evBufId, esInfoId, time, fields, fieldsCount);
    }
}

void OpalInstanceEvent::sendEventBuffer(uint64_t evBufId, EventBufferReason reason) {
    // Kept alive across the send, during which it may be destroyed.
    const std::shared_ptr<EventBuffer> buffer = eventBuffers_[evBufId];
    buffer->prepareCallback(reason);
    OpalOutgoingRequest request;
    request.messageBuffer = buffer->lendWords();
    request.requestWriter.writer = &request.messageBuffer;
    request.requestWriter.headerIndex = 0;
    request.requestWriter.params = OpalWordJsonObjectWriter(&request.messageBuffer, buffer->paramsIndex());
    const bool waited = buffer->syncEbc && instance_->waitsForCallbacksOf(buffer->callbackInstance);
    request.requestWriter.notification = !waited;
    request.expectsResponse = waited;
    request.waitEndsAtStop = waited;
    // The program's own emission, whichever request filled or flushed it.
    const OpalProgramWork emission(nullptr);
    try {
        if (!instance_->sendRequest(request, OpalRequestChannel::Event) && waited)
            instance_->noteWaitedCallback(buffer->callbackInstance, request.errorCode);
    } catch (...) {
        request.requestWriter = OpalWordJsonRequestWriter();
        buffer->takeBackWords(std::move(request.messageBuffer));
        throw;
    }
    request.requestWriter = OpalWordJsonRequestWriter();
    buffer->takeBackWords(std::move(request.messageBuffer));
}

void OpalInstanceEvent::destroyEventBuffer(uint64_t evBufId) {
    const std::shared_ptr<EventBuffer> buffer = std::move(eventBuffers_[evBufId]);
    freeEventBufferIds_.push_back(evBufId);
    buffersByCallbackInstance_.remove(evBufId);
    // A stream id the buffer kept may route another buffer's records by now.
    for (const auto& [esId, sInstId] : buffer->streams) {
        const auto routed = bufferStreams_.find({sInstId, esId});
        if (routed != bufferStreams_.end() && routed->second.evBufId == evBufId) bufferStreams_.erase(routed);
    }
    lastBufferStream_ = nullptr;
    for (const auto& [esId, sInstId] : buffer->streams)
        instance_->dropEventStream(sInstId, esId, buffer->ownerOrigin.get());
}

}  // namespace r0main
}  // namespace opal
