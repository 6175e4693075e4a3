/*
 * Builds a callback request for an event while the emitter writes its fields, then sends or drops
 * it when the event ends. A set begins and ends the event on its streams: beginEvent opens the
 * request and its fields object, the field writers fill it, and endEvent closes it, applies the
 * range and counter tests and sends. The writers do not check for an open event, so they may run
 * only between begin and end. A stream has one event open at a time, held in pendingEvent and
 * fields_. An atomic state settles whether the emitter or destroyEventStream deletes a stream
 * destroyed during a waited callback.
 */
#include "opal/events/opal_event_stream.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <thread>
#include <vector>

#include "opal/core/opal_key.h"
#include "opal/core/opal_text_utils.h"
#include "opal/events/opal_event_stream_set.h"
#include "opal/records/opal_record_keys.h"

namespace opal {
namespace r0main {

using namespace recordkeys;

namespace {

constexpr char kPcAspect[] = ":pc";
constexpr uint64_t kSimulationTimeInstId = 1;
constexpr OpalPreEncodedKey kSimulationTimeStop("simulationTime_stop");

}  // namespace

EventStream::~EventStream() {
    // fields_ writes into the request's words, so it is closed before the request that holds them
    // is deleted.
    closeFields();
    delete ownedEvent;
    delete spareEvent_;
    // The rate is asked last: a stream without losses does not use it up, and admitLostLine reads
    // through logger, which must be known not to be null.
    if (uint64_t held = 0;
        lostCallbacks_ != 0 && logger && admitLostLine(OpalLineKind::LostCallbacks, held)) {
        logger->warning("Event stream %llu lost %llu callbacks in all%s",
                        static_cast<unsigned long long>(esId),
                        static_cast<unsigned long long>(lostCallbacks_), heldBackText(held).c_str());
    }
}

OpalErrorCode EventStream::getState(std::map<std::string, OpalValue>&) {
    return E_not_supported_for_event_source;
}

OpalErrorCode EventStream::flush(uint64_t) {
    return E_not_supported_for_event_source;
}

OpalErrorCode EventStream::setOptions(const std::map<std::string, OpalValue>& options, bool, std::string&) {
    return options.empty() ? E_ok : E_not_supported_for_event_source;
}

OpalErrorCode EventStream::action(const BreakpointAction&) {
    return E_not_supported_for_event_source;
}

OpalErrorCode EventStream::reserved() {
    return E_not_supported_for_event_source;
}

void EventStream::setStreamProperties(OpalInstance* owner, const EventSourceInfo* sourceInfo,
                                      uint64_t receiver, const std::string& ecFunc, uint64_t id,
                                      bool synchronous) {
    instance = owner;
    source = sourceInfo;
    receivingInstance = receiver;
    callbackFunction = ecFunc;
    esId = id;
    syncEc = synchronous;
}

void EventStream::setCounter(uint64_t startValue, const EventCounterMode& mode) {
    counter = true;
    startVal = startValue;
    counterValue = startValue;
    counterMode = mode;
}

// The counter runs upwards and overflows when it wraps to 0. From a start value of 2^64 - 2 the
// first event gives 2^64 - 1 and returns nonOverflowTrace, and the second gives 0 and runs the
// overflow actions. With reload every second event then overflows; without it the next overflow is
// 2^64 events away.
bool EventStream::countEvent() {
    ++counterValue;
    if (counterValue != 0) return counterMode.nonOverflowTrace;
    // Disabling affects later events only; this one is still reported as overflowTrace says.
    // Disable and reload come before the stop request, so both are done even if sending it throws.
    if (counterMode.overflowDisableTrace) disable();
    if (counterMode.overflowReload) counterValue = startVal;
    if (counterMode.overflowStopSim) {
        // The board's own stop, which every connection may ask for.
        const OpalProgramWork program(nullptr);
        OpalOutgoingRequest stop;
        stop.beginRequest(kSimulationTimeStop, kSimulationTimeInstId);
        stop.expectsResponse = !stopWithoutWaiting;
        instance->sendRequest(stop, OpalRequestChannel::Raising);
    }
    return counterMode.overflowTrace;
}

// Both bounds and the value are masked before an unsigned, inclusive comparison. With the triple
// 0x1000, 0x1FFF, 0xF000 both bounds become 0x1000, so 0x1234 matches and 0x2000 does not. A mask
// of 0 matches every value, and one or two words left over after the last full triple are ignored.
bool EventStream::matchesTraceRanges(uint64_t value) const {
    if (traceRanges.empty()) return true;
    for (size_t i = 0; i + 2 < traceRanges.size(); i += 3) {
        const uint64_t mask = traceRanges[i + 2];
        const uint64_t masked = value & mask;
        if ((traceRanges[i] & mask) <= masked && masked <= (traceRanges[i + 1] & mask)) return true;
    }
    return false;
}

void EventStream::beginField(std::string_view name) {
    fields_.getWriter()->writeString(name);
    fields_.countMember();
}

void EventStream::noteRangeValue(std::string_view name, uint64_t value) {
    if (name != traceRangeAspect) return;
    rangeValueSet = true;
    rangeValue = value;
}

void EventStream::writeFieldU64(std::string_view name, uint64_t value) {
    beginField(name);
    fields_.getWriter()->writeU64(value);
    noteRangeValue(name, value);
}

void EventStream::writeFieldS64(std::string_view name, int64_t value) {
    beginField(name);
    fields_.getWriter()->writeS64(value);
    // A negative value is compared as its unsigned bit pattern: -1 becomes 0xFFFFFFFFFFFFFFFF,
    // above every positive value.
    noteRangeValue(name, static_cast<uint64_t>(value));
}

void EventStream::writeFieldBool(std::string_view name, bool value) {
    beginField(name);
    fields_.getWriter()->append(value ? wordjson::kTrue : wordjson::kFalse);
    noteRangeValue(name, value ? 1 : 0);
}

void EventStream::writeFieldString(std::string_view name, std::string_view value) {
    beginField(name);
    fields_.getWriter()->writeString(value);
}

void EventStream::writeFieldU64Array(std::string_view name, const std::vector<uint64_t>& words) {
    beginField(name);
    OpalWordJsonWriter& writer = *fields_.getWriter();
    // The header word carries the element count in itself, so the elements follow as bare words:
    // three elements append the header plus 3 and then three words.
    writer.append(wordjson::kU64ArrayHeader + words.size());
    writer.append(words.data(), words.size());
}

void EventStream::writeFieldValue(std::string_view name, const OpalValue& value) {
    beginField(name);
    fields_.getWriter()->writeValue(value);
}

// May be called repeatedly: endEvent, releaseEvent and the destructor each call it, and
// fieldsOpen_ makes a second close do nothing.
void EventStream::closeFields() {
    if (!fieldsOpen_) return;
    fields_.close();
    fieldsOpen_ = false;
}

// Also drops an event that was begun but never ended, since emitEventBeginWithBuffer calls this
// first. For an event in a caller's request ownedEvent is null, and the delete does nothing.
void EventStream::releaseEvent() {
    closeFields();
    pendingEvent = nullptr;
    // A sent notification holds no response: its words are kept for the
    // next event.
    if (ownedEvent && !ownedEvent->expectsResponse && !spareEvent_) {
        spareEvent_ = ownedEvent;
    } else {
        delete ownedEvent;
    }
    ownedEvent = nullptr;
}

void EventStream::beginEvent(OpalOutgoingRequest& request, uint64_t time, uint64_t pc) {
    pendingEvent = &request;
    request.beginRequest(callbackFunction, receivingInstance);
    // Both the stream and the instance must agree to wait. Otherwise the callback goes out as a
    // notification, without the syncEc member.
    const bool waited = syncEc && instance->waitsForCallbacksOf(receivingInstance);
    request.expectsResponse = waited;
    request.waitEndsAtStop = waited;
    OpalWordJsonObjectWriter& params = request.getParams();
    if (waited) params.addBool(kSyncEc, true);
    params.addU64(kTime, time);
    OpalWordJsonWriter& writer = *params.getWriter();
    // The key goes through the raw writer, so the member is counted by hand. The object then stays
    // open, and nothing may be added to params until closeFields; that is why endEvent adds the
    // remaining members.
    writer.writeKey(kFields);
    params.countMember();
    fields_ = writer.beginObject();
    fieldsOpen_ = true;
    // Cleared for each event, so that a value from the previous one cannot decide this one.
    rangeValueSet = false;
    if (traceRangeAspect == kPcAspect && pc != kNoValue) {
        rangeValueSet = true;
        rangeValue = pc;
    }
}

bool EventStream::endEvent(bool send) {
    if (!pendingEvent) return true;
    closeFields();
    // Without a range value, as when the aspect names a string field or no pc was given, the range
    // test is skipped. An event outside the ranges is not counted either.
    if (rangeValueSet && !matchesTraceRanges(rangeValue)) {
        send = false;
    } else if (counter) {
        bool report = false;
        try {
            report = countEvent();
        } catch (...) {
            // Without this release the event would stay open after the exception has left.
            releaseEvent();
            throw;
        }
        send = send && report;
    }
    OpalWordJsonObjectWriter& params = pendingEvent->getParams();
    params.addU64(kEsId, esId);
    params.addU64(kSInstId, sourceInstIdOverride != kNoValue ? sourceInstIdOverride : instance->getInstId());
    // After false this object has been deleted, so no member may be touched.
    if (send && !sendPendingEvent()) return false;
    releaseEvent();
    return true;
}

bool EventStream::sendPendingEvent() {
    // The program's own emission, whichever request caused the event: the
    // callback carries no connection's authority.
    const OpalProgramWork emission(nullptr);
    if (!pendingEvent->expectsResponse) {
        instance->sendRequest(*pendingEvent, OpalRequestChannel::Event);
        return true;
    }
    // Published before sending, so that a destroyEventStream during the call leaves the deletion
    // to this side. The exchange back to kIdle succeeds only if no destroyer came; after that a
    // destroyer deletes the stream itself.
    callbackState_.store(kInFlight, std::memory_order_release);
    const bool answered = instance->sendRequest(*pendingEvent, OpalRequestChannel::Event);
    uint8_t expected = kInFlight;
    if (!callbackState_.compare_exchange_strong(expected, kIdle, std::memory_order_acq_rel)) {
        // Destroyed meanwhile: wait for the destroyer to finish abandoning
        // the request, then this side deletes.
        while (callbackState_.load(std::memory_order_acquire) != kDeleteAsked) std::this_thread::yield();
        delete this;
        return false;
    }
    if (!answered) {
        instance->noteWaitedCallback(receivingInstance, pendingEvent->errorCode);
        noteLostCallback(*pendingEvent);
    }
    return true;
}

void EventStream::noteLostCallback(const OpalOutgoingRequest& request) {
    if (request.errorCode == E_operation_interrupted) return;
    if (uint64_t held = 0;
        lostCallbacks_++ == 0 && logger && admitLostLine(OpalLineKind::LostFirstCallback, held)) {
        logger->warning("Event stream %llu of source '%s' lost a callback to instance %llu: %s: %s%s",
                        static_cast<unsigned long long>(esId), source ? source->name.c_str() : "",
                        static_cast<unsigned long long>(receivingInstance),
                        getErrorCodeName(request.errorCode), quoteString(request.errorMessage, false).c_str(),
                        heldBackText(held).c_str());
    }
}

OpalErrorCode OpalEventStream::enable() {
    if (enabled) return E_ok;
    if (!activeSet->insert(this)) return E_error_enabling_event_stream;
    enabled = true;
    return E_ok;
}

// The flag changes only after the set has let the stream go, so a failure leaves it enabled.
// countEvent can get here while the set is ending an event.
OpalErrorCode OpalEventStream::disable() {
    if (!enabled) return E_ok;
    if (!activeSet->erase(this)) return E_error_disabling_event_stream;
    enabled = false;
    return E_ok;
}

void OpalEventStream::emitEventBegin(EventStream& stream, OpalOutgoingRequest& request, uint64_t time,
                                     uint64_t pc) {
    stream.beginEvent(request, time, pc);
}

void OpalEventStream::emitEventBeginWithBuffer(EventStream& stream, uint64_t time, uint64_t pc) {
    stream.releaseEvent();
    if (stream.spareEvent_) {
        stream.ownedEvent = stream.spareEvent_;
        stream.spareEvent_ = nullptr;
        // The spare still holds the words of the last notification.
        stream.ownedEvent->messageBuffer.clear();
    } else {
        stream.ownedEvent = new OpalOutgoingRequest;
    }
    stream.beginEvent(*stream.ownedEvent, time, pc);
}

bool OpalEventStream::emitEventEnd(EventStream& stream, bool send) {
    return stream.endEvent(send);
}

bool destroyEventStream(EventStream* stream) {
    if (stream->enabled) stream->disable();
    uint8_t expected = EventStream::kInFlight;
    // An exchange that fails means no waited callback is in flight, and the stream is deleted
    // below. kAbandoning holds the emitter in its loop until abandon has returned, as its delete
    // would free the request. After kDeleteAsked is stored the stream may already be gone.
    if (stream->callbackState_.compare_exchange_strong(expected, EventStream::kAbandoning,
                                                       std::memory_order_acq_rel)) {
        stream->pendingEvent->abandon();
        stream->callbackState_.store(EventStream::kDeleteAsked, std::memory_order_release);
        return false;
    }
    delete stream;
    return true;
}

void EventStreamSet::emitEventBegin(uint64_t time, uint64_t pc) {
    for (EventStream* stream : streams_) OpalEventStream::emitEventBeginWithBuffer(*stream, time, pc);
}

void EventStreamSet::emitEventEnd() {
    // The streams as the call began, in set order; most sets hold one or
    // two, copied without an allocation.
    constexpr size_t kFew = 4;
    EventStream* few[kFew];
    std::vector<EventStream*> many;
    EventStream** copy = few;
    const size_t count = streams_.size();
    if (count > kFew) {
        many.assign(streams_.begin(), streams_.end());
        copy = many.data();
    } else {
        std::copy(streams_.begin(), streams_.end(), few);
    }
    std::exception_ptr first;
    for (EventStream* const* it = copy; it != copy + count; ++it) {
        EventStream* stream = *it;
        // Compares the pointer without following it, so a stream deleted by an earlier callback is
        // passed over. One that was only disabled meanwhile is not ended here; its event is
        // dropped at its next begin or its destruction.
        if (!contains(stream)) continue;
        try {
            OpalEventStream::emitEventEnd(*stream, true);
        } catch (...) {
            // One stream's failure must not leave the others' events open, so the loop goes on and
            // the first exception is thrown at the end.
            if (!first) first = std::current_exception();
        }
    }
    if (first) std::rethrow_exception(first);
}

}  // namespace r0main
}  // namespace opal
