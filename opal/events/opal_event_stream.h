#pragma once
// One subscription of a receiving instance to one event source: every event
// that passes the stream's trace ranges and counter becomes one callback
// request to the receiver, written straight into the request's words while
// the emitter writes the fields.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "opal/core/opal_error_code.h"
#include "opal/core/opal_value.h"
#include "opal/core/opal_wordjson_writer.h"
#include "opal/instance/opal_instance.h"
#include "opal/msg/opal_kind_lines.h"
#include "opal/msg/opal_logger.h"
#include "opal/msg/opal_outgoing_request.h"
#include "opal/msg/opal_request_origin.h"
#include "opal/records/opal_breakpoint_action.h"
#include "opal/records/opal_event_counter_mode.h"
#include "opal/records/opal_event_source_info.h"

namespace opal {
namespace r0main {

// Streams are created by their source's delegate and owned by the event
// add-on. Events are begun and ended on the emitting thread; the only
// operation that may come from another thread while a synchronous callback
// is in flight is destroyEventStream.
class EventStream {
public:
    static constexpr uint64_t kNoValue = ~uint64_t{0};

    EventStream() = default;
    EventStream(const EventStream&) = delete;
    EventStream& operator=(const EventStream&) = delete;
    // Releases the owned event and closes a still-open fields object; never
    // leaves the active set (a stream is disabled before it is deleted).
    virtual ~EventStream();

    // Keep enabled in step: the service functions test it first.
    virtual OpalErrorCode enable() = 0;
    virtual OpalErrorCode disable() = 0;
    // The answers below are the base's: E_not_supported_for_event_source.
    virtual OpalErrorCode getState(std::map<std::string, OpalValue>& state);
    virtual OpalErrorCode flush(uint64_t requestId);
    // E_ok for an empty map; message stays unchanged.
    virtual OpalErrorCode setOptions(const std::map<std::string, OpalValue>& options, bool atCreation,
                                     std::string& message);
    virtual OpalErrorCode action(const BreakpointAction& action);
    virtual OpalErrorCode reserved();

    void setStreamProperties(OpalInstance* owner, const EventSourceInfo* sourceInfo, uint64_t receiver,
                             const std::string& ecFunc, uint64_t id, bool synchronous);
    // Counter mode on, the counter at startValue.
    void setCounter(uint64_t startValue, const EventCounterMode& mode);
    // One counter step; whether the event is reported. Overflow actions run
    // in order: disable, reload, stop the simulation (may throw).
    bool countEvent();
    // True when there are no ranges or one (start, end, mask) triple matches.
    bool matchesTraceRanges(uint64_t value) const;

    // Field writers between begin and end: one member of the open "fields"
    // object each. A numeric field named like the range aspect also gives
    // the range value.
    void writeFieldU64(std::string_view name, uint64_t value);
    void writeFieldS64(std::string_view name, int64_t value);
    void writeFieldBool(std::string_view name, bool value);
    void writeFieldString(std::string_view name, std::string_view value);
    void writeFieldU64Array(std::string_view name, const std::vector<uint64_t>& words);
    // Any value in its WordJSON form (a ByteArray, say); never a range value.
    void writeFieldValue(std::string_view name, const OpalValue& value);
    bool isEventOpen() const { return pendingEvent != nullptr; }

    // Callbacks lost to a failed send or an error answer so far.
    uint64_t lostCallbacks() const { return lostCallbacks_; }

    OpalInstance* instance = nullptr;
    const EventSourceInfo* source = nullptr;
    uint64_t receivingInstance = 0;
    // The connection that made it (see OpalReceivedRequest::owner).
    uint64_t owner = 0;
    std::string callbackFunction;
    uint64_t esId = 0;
    bool syncEc = false;
    bool enabled = false;
    OpalOutgoingRequest* pendingEvent = nullptr;
    OpalOutgoingRequest* ownedEvent = nullptr;
    bool counter = false;
    uint64_t startVal = 0;
    uint64_t counterValue = 0;
    EventCounterMode counterMode;
    // ":pc" or a field's name; empty: no range test.
    std::string traceRangeAspect;
    std::vector<uint64_t> traceRanges;
    bool rangeValueSet = false;
    uint64_t rangeValue = 0;
    // A shadow of a stream that lives in a proxy source's target instance.
    bool proxy = false;
    uint64_t proxyTargetInstId = 0;
    // The connection the shadow was made for (a kept copy of its origin;
    // null: the program's): its target's stream is dropped for it alone.
    std::shared_ptr<const OpalRequestOrigin> proxyOwner;
    // The reported sInstId; all ones: the instance's own id.
    uint64_t sourceInstIdOverride = kNoValue;
    // Where the first lost callback is reported; null: only counted.
    OpalLogger* logger = nullptr;
    // Whether those lines keep the process's rates of their kinds (a
    // debugger that answers callbacks with errors repeats them at will);
    // false: every line is written.
    bool rateLostLines = false;
    // The counter's simulation stop goes as a notification, for emitters
    // whose thread must not wait for an answer.
    bool stopWithoutWaiting = false;

private:
    friend class OpalEventStream;
    friend bool destroyEventStream(EventStream* stream);

    // The hand-over of a stream destroyed while its synchronous callback is
    // sent: exactly one side deletes it.
    enum CallbackState : uint8_t { kIdle, kInFlight, kAbandoning, kDeleteAsked };

    void beginEvent(OpalOutgoingRequest& request, uint64_t time, uint64_t pc);
    // Whether the stream still exists afterwards.
    bool endEvent(bool send);
    // Sends the pending event; false when the stream was destroyed meanwhile
    // and has been deleted here.
    bool sendPendingEvent();
    void noteLostCallback(const OpalOutgoingRequest& request);
    // Whether a line about lost callbacks is written now, and how many were
    // held back before it.
    bool admitLostLine(OpalLineKind kind, uint64_t& held) const {
        return !rateLostLines || kindLineRate(kind).admitFrom(logger->lineSource.writer(), held);
    }
    void releaseEvent();
    void closeFields();
    void beginField(std::string_view name);
    // The numeric value of the field named like the range aspect.
    void noteRangeValue(std::string_view name, uint64_t value);

    // A notification's request kept for the next owned event.
    OpalOutgoingRequest* spareEvent_ = nullptr;
    OpalWordJsonObjectWriter fields_;
    bool fieldsOpen_ = false;
    std::atomic<uint8_t> callbackState_{kIdle};
    uint64_t lostCallbacks_ = 0;
};

class EventStreamSet;

// The stream whose enabled state is its membership of its source's set.
class OpalEventStream : public EventStream {
public:
    explicit OpalEventStream(EventStreamSet* set) : activeSet(set) {}

    // E_error_enabling_event_stream when already in the set.
    OpalErrorCode enable() override;
    // E_error_disabling_event_stream when not in the set.
    OpalErrorCode disable() override;

    // Begins an event in request (the caller's); pc all ones: none.
    static void emitEventBegin(EventStream& stream, OpalOutgoingRequest& request, uint64_t time,
                               uint64_t pc = kNoValue);
    // The same in a request that the stream allocates and owns.
    static void emitEventBeginWithBuffer(EventStream& stream, uint64_t time, uint64_t pc = kNoValue);
    // Finishes the event and sends it when it passes the range and counter
    // tests. Returns false when the stream was destroyed during its own
    // callback and no longer exists. A failed stop request leaves as its
    // exception after the event is released.
    static bool emitEventEnd(EventStream& stream, bool send = true);

    EventStreamSet* activeSet;
};

// Destroys a stream for its owner: disables it, then deletes it, or, while
// its synchronous callback is in flight, abandons that request and leaves
// the deletion to the emitter. Returns true when deleted here.
bool destroyEventStream(EventStream* stream);

}  // namespace r0main
}  // namespace opal
