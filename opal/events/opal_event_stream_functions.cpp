// The event add-on's functions on one existing stream.
#include "opal/events/opal_event_keys.h"
#include "opal/events/opal_instance_event.h"
#include "opal/records/opal_breakpoint_action.h"
#include "opal/records/opal_record_keys.h"

namespace opal {
namespace r0main {

using namespace recordkeys;
using namespace eventkeys;

namespace {

// Null on success, else the failure message with the code.
void answerStreamCode(OpalInstance& instance, OpalReceivedRequest& request, OpalErrorCode code,
                      const char* failureMessage) {
    if (code == E_ok) {
        answerNull(instance, request);
    } else {
        answerError(instance, request, code, failureMessage);
    }
}

}  // namespace

// Null means that the error has already been answered, so a caller must return without answering
// again.
EventStream* OpalInstanceEvent::findRequestedStream(OpalReceivedRequest& request, uint64_t& esId) {
    request.getMandatoryArgU64(kEsId, esId);
    EventStream* stream = getStream(esId);
    // Another connection's stream is as unknown as none, to read as to change.
    if (stream && !request.mayTouch(stream->owner)) stream = nullptr;
    if (!stream) answerError(*instance_, request, E_unknown_event_stream_id, "Unknown event stream id");
    return stream;
}

// Null means that the request is dealt with, either answered with an error or forwarded to the
// proxy's target. Callers look up the stream before reading further arguments, so a forwarded
// request is not parsed here. Functions with proxy work of their own, destroy and setTraceRanges,
// use findRequestedStream instead.
EventStream* OpalInstanceEvent::findLocalStream(OpalReceivedRequest& request, uint64_t& esId) {
    EventStream* stream = findRequestedStream(request, esId);
    if (!stream || !stream->proxy) return stream;
    proxyEventStreamForward(request, *stream);
    return nullptr;
}

void OpalInstanceEvent::eventStream_destroy(OpalReceivedRequest& request) {
    uint64_t esId = 0;
    EventStream* stream = findRequestedStream(request, esId);
    if (!stream) return;
    if (stream->proxy) {
        proxyEventStreamDestroy(request, esId);
        return;
    }
    // Disabled before the destruction so that a refusal can be answered while the stream still
    // exists; it then stays in place under its id.
    if (stream->enabled) {
        const OpalErrorCode code = stream->disable();
        if (code != E_ok) {
            answerError(*instance_, request, code, "Failed to disable event stream");
            return;
        }
    }
    destroyStream(esId);
    answerNull(*instance_, request);
}

void OpalInstanceEvent::eventStream_enable(OpalReceivedRequest& request) {
    uint64_t esId = 0;
    EventStream* stream = findLocalStream(request, esId);
    if (!stream) return;
    // Enabling an enabled stream succeeds without calling it, so repeating the request does no
    // harm whatever the stream's own enable does.
    answerStreamCode(*instance_, request, stream->enabled ? E_ok : stream->enable(),
                     "Failed to enable event stream");
}

void OpalInstanceEvent::eventStream_disable(OpalReceivedRequest& request) {
    uint64_t esId = 0;
    EventStream* stream = findLocalStream(request, esId);
    if (!stream) return;
    // Likewise, a stream that is already disabled, perhaps by its own counter's overflow, answers
    // success.
    answerStreamCode(*instance_, request, stream->enabled ? stream->disable() : E_ok,
                     "Failed to disable event stream");
}

void OpalInstanceEvent::eventStream_getCounter(OpalReceivedRequest& request) {
    uint64_t esId = 0;
    EventStream* stream = findLocalStream(request, esId);
    if (!stream) return;
    if (!stream->counter) {
        answerError(*instance_, request, E_not_a_counter, "Not a counter");
        return;
    }
    // This is the running value, not the number of events seen: a counter started at 2^64 - 3
    // reads 2^64 - 2 after one event. After an overflow it reads 0, or the start value if the mode
    // reloads.
    answerResult(*instance_, request,
                 [&](OpalWordJsonWriter& writer) { writer.writeU64(stream->counterValue); });
}

void OpalInstanceEvent::eventStream_setTraceRanges(OpalReceivedRequest& request) {
    uint64_t esId = 0;
    EventStream* stream = findRequestedStream(request, esId);
    if (!stream) return;
    std::vector<uint64_t> ranges;
    std::string aspect;
    // Both arguments are read before the share is resized, so a request that fails on either
    // leaves the share as it was.
    request.getMandatoryArgU64Array(kRanges, ranges);
    request.getMandatoryArg(kAspect, aspect);
    // Counted here also for a proxy's stream, whose target keeps them.
    if (!countTraceRanges(request, esId, ranges.size())) return;
    if (stream->proxy) {
        proxyEventStreamForward(request, *stream);
        return;
    }
    answerStreamCode(*instance_, request, setTraceRanges(*stream, aspect, ranges),
                     "Failed to set ranges for the given aspect");
}

// Sizes the stream's share for a new list of ranges; false means that the refusal has been
// answered and the caller must stop.
bool OpalInstanceEvent::countTraceRanges(OpalReceivedRequest& request, uint64_t esId, size_t rangeWords) {
    const auto shares = streamShares_.find(esId);
    // A stream without an entry had an uncounted share at its creation, so any number of ranges is
    // accepted.
    if (shares == streamShares_.end()) return true;
    OpalConnectionBudget::Refusal refusal;
    // The size is worked out from createdBytes, not from the current share, because a new list
    // replaces the old one. With 100 bytes at creation, two triples take 6 words and give 148; one
    // triple afterwards gives 124, and an empty list goes back to 100.
    if (shares->second.own.resize(shares->second.createdBytes + rangeWords * sizeof(uint64_t), &refusal))
        return true;
    answerError(*instance_, request, E_unsupported_argument_value,
                ("ranges: " + budgetBoundText(refusal)).c_str());
    return false;
}

void OpalInstanceEvent::eventStream_getState(OpalReceivedRequest& request) {
    uint64_t esId = 0;
    EventStream* stream = findLocalStream(request, esId);
    if (!stream) return;
    std::map<std::string, OpalValue> state;
    // getState runs while the arguments are evaluated, so the map is filled before the writer,
    // which holds it by reference, can be called. A stream that does not override getState answers
    // E_not_supported_for_event_source.
    answerDelegateResult(*instance_, request, stream->getState(state), "Failed to get the current state",
                         [&](OpalWordJsonWriter& writer) { writer.writeObject(state); });
}

void OpalInstanceEvent::eventStream_flush(OpalReceivedRequest& request) {
    uint64_t esId = 0;
    EventStream* stream = findLocalStream(request, esId);
    if (!stream) return;
    // The stream is handed the whole request id, not just the caller's half as in callerInstId. A
    // notification has none and passes 0.
    const uint64_t requestId = request.isNotification() ? 0 : request.getRequestId();
    answerStreamCode(*instance_, request, stream->flush(requestId), "Failed to flush event stream");
}

void OpalInstanceEvent::eventStream_setOptions(OpalReceivedRequest& request) {
    uint64_t esId = 0;
    EventStream* stream = findLocalStream(request, esId);
    if (!stream) return;
    std::map<std::string, OpalValue> options;
    request.getMandatoryArgWith(kOptions, options,
                                [](OpalWordJsonReader& reader, std::map<std::string, OpalValue>& out) {
                                    reader.readObjectToMap(out);
                                });
    // Answered as it stands when the stream fails without setting a text of its own. Unlike a
    // failure at creation, one here leaves the stream in place.
    std::string message = "Error setting options";
    // The stream may replace the message: it is read only after the call.
    const OpalErrorCode code = stream->setOptions(options, false, message);
    answerStreamCode(*instance_, request, code, message.c_str());
}

void OpalInstanceEvent::eventStream_action(OpalReceivedRequest& request) {
    uint64_t esId = 0;
    EventStream* stream = findLocalStream(request, esId);
    if (!stream) return;
    BreakpointAction action;
    // The action is read only once the stream is known to be local. The base class then refuses
    // any action, so only a stream type that overrides it can succeed.
    request.getMandatoryArgWith(kAction, action, [](OpalWordJsonReader& reader, BreakpointAction& out) {
        readBreakpointAction(reader, out, ~uint64_t{0});
    });
    answerStreamCode(*instance_, request, stream->action(action), "Error executing action");
}

}  // namespace r0main
}  // namespace opal
