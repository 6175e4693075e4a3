// Event streams on trace sources: a debugger's stream on a source's
// event-source entry receives the source's events. The source's link holds
// its streams and one consumer, registered while any stream is enabled, that
// turns each record into one event of every enabled stream.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/trace/record_field_reader.h"
#include "framework/trace/trace_event_template.h"
#include "framework/trace/trace_interfaces.h"
#include "opal/core/opal_error_code.h"
#include "opal/core/opal_value.h"
#include "opal/events/opal_event_stream.h"
#include "opal/events/opal_event_stream_set.h"

namespace loom {

class EventSourceBase;
class LOOMEventClass;
class TraceStreamLink;

// The option of entries whose sources have integers wider than 64 bits.
constexpr char kUseByteArrayOption[] = "useByteArray";

// The simulation time that events carry, in ticks of the time resolution.
// The program sets it; until then events carry time 0. Null restores that.
using TraceEventTicks = uint64_t (*)();
void setTraceEventTicks(TraceEventTicks ticks);

// The stream-creation delegate of a trace source's entry; `source` is the
// EventSourceBase. A requested name the source lacks is E_unknown_event_field.
opal::r0main::OpalErrorCode createTraceSourceStream(void* source, opal::r0main::EventStream*& stream,
                                                    const opal::r0main::EventSourceInfo& info,
                                                    const std::vector<std::string>& fields);

// Owned by the event add-on. Its counter stops the simulation with a
// notification: the firing thread never waits for an answer.
class TraceSourceStream final : public opal::r0main::OpalEventStream {
public:
    // `wanted` holds one flag per field of the source, by field index.
    TraceSourceStream(TraceStreamLink& link, std::vector<bool> wanted);
    ~TraceSourceStream() override;

    // E_error_enabling_event_stream once the source has gone or when it
    // refuses the consumer; E_syncEc_mode_not_supported for a stream whose
    // callbacks would wait.
    opal::r0main::OpalErrorCode enable() override;
    opal::r0main::OpalErrorCode disable() override;
    // "useByteArray" where the entry declares it; any other name refuses
    // the whole map with E_unsupported_option_name.
    opal::r0main::OpalErrorCode setOptions(const std::map<std::string, opal::r0main::OpalValue>& options,
                                           bool atCreation, std::string& message) override;

    bool wants(int32_t fieldIndex) const {
        return fieldIndex >= 0 && static_cast<std::size_t>(fieldIndex) < wanted_.size() &&
               wanted_[fieldIndex];
    }
    bool useByteArray() const { return useByteArray_; }
    // The source is going: the stream is disabled and stays so.
    void detachFromSource();

    // The words every callback starts from, and the callback reused for
    // each event (a notification: nothing holds it once sent).
    TraceEventTemplate& eventTemplate() { return template_; }
    opal::r0main::OpalOutgoingRequest& event() { return event_; }

private:
    TraceStreamLink* link_;
    std::vector<bool> wanted_;
    bool useByteArray_ = true;
    TraceEventTemplate template_;
    opal::r0main::OpalOutgoingRequest event_;
};

// Owned by its source, which deletes it when it goes.
class TraceStreamLink {
public:
    explicit TraceStreamLink(EventSourceBase& source) : source_(source) {}
    // Detaches every stream; the source's classes go with the source.
    ~TraceStreamLink();
    TraceStreamLink(const TraceStreamLink&) = delete;
    TraceStreamLink& operator=(const TraceStreamLink&) = delete;

    EventSourceBase& source() const { return source_; }
    opal::r0main::EventStreamSet& streamSet() { return set_; }

    void adopt(TraceSourceStream& stream) { streams_.push_back(&stream); }
    void forget(TraceSourceStream& stream);
    // After a stream entered the set: the consumer is registered, on the
    // class of all current fields. False when the source refuses it.
    bool streamEntered();
    // After a stream left the set: the last one takes the consumer away.
    void streamLeft();

private:
    // A field of the consumer's class, as delivery reads and names it.
    struct DeliveredField {
        RecordFieldLayout layout;
        int32_t index;
        std::string_view name;
    };

    static void deliver(void* link, QTX::v1::EventClass* eventClass, const uint8_t* record);
    void deliverRecord(const uint8_t* record);
    // One event of the stream from the values read: written from its
    // template, then tested against its ranges and counter, then sent.
    void sendEvent(TraceSourceStream& stream, uint64_t time);
    std::vector<std::pair<std::size_t, std::string_view>> sentNames(const TraceSourceStream& stream) const;
    void writeValue(TraceSourceStream& stream, opal::r0main::OpalWordJsonWriter& writer,
                    const RecordFieldValue& value);
    void unsubscribe();

    EventSourceBase& source_;
    opal::r0main::EventStreamSet set_;
    // Every stream created on the source, enabled or not.
    std::vector<TraceSourceStream*> streams_;
    // The class the consumer is registered on; null without a consumer.
    LOOMEventClass* consumerClass_ = nullptr;
    // The class's fields, and their values in the record being delivered.
    std::vector<DeliveredField> fields_;
    std::vector<RecordFieldValue> values_;
    // Changes whenever fields_ does; the streams' templates are prepared for one.
    uint64_t layout_ = 0;
    // Reused for byte blocks, so that events allocate nothing once warm.
    opal::r0main::OpalValue bytes_;
    std::vector<uint64_t> words_;
};

}  // namespace loom
