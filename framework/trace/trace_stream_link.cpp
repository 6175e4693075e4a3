// A trace source's streams and its one consumer: each record becomes one
// event of every enabled stream, its fields converted from the record.
#include <algorithm>
#include <atomic>
#include <exception>
#include <string_view>
#include <vector>

#include "framework/trace/event_source_base.h"
#include "framework/trace/opal_trace_stream.h"
#include "framework/trace/record_field_reader.h"

namespace loom {

namespace {

// Null until setTraceEventTicks installs a clock; events carry time 0 until then.
std::atomic<TraceEventTicks> gTraceEventTicks{nullptr};

uint64_t traceEventTicks() {
    // Loaded once, so the pointer tested is the pointer called even if another thread replaces it
    // in between.
    const TraceEventTicks ticks = gTraceEventTicks.load(std::memory_order_relaxed);
    return ticks != nullptr ? ticks() : 0;
}

// Field i is selected by bit (i modulo kMaskBits).
uint32_t allFieldsMask(uint32_t fields) {
    // The count is tested first because shifting a uint32_t by its full width is undefined. Three
    // fields give (1 << 3) - 1 = 0b111.
    return fields >= kMaskBits ? ~uint32_t{0} : (uint32_t{1} << fields) - 1;
}

// A numeric field named by the stream's range aspect gates the event, whether
// the stream sends it or not.
void noteTraceRangeValue(TraceSourceStream& stream, std::string_view name, const RecordFieldValue& value) {
    const bool numeric = value.kind == RecordFieldValue::kUnsigned ||
                         value.kind == RecordFieldValue::kSigned || value.kind == RecordFieldValue::kBool;
    // Float, text and byte fields do not gate, even when the aspect names them. If several numeric
    // fields share the name, the last one noted counts.
    if (!numeric || stream.traceRangeAspect != name) return;
    stream.rangeValueSet = true;
    stream.rangeValue = value.number;
}

}  // namespace

// Appends the one value that must follow a name written by writeName; a missing value would put
// the fields object out of step with the count that end stores. bytes_ and words_ are scratch
// space reused from call to call.
void TraceStreamLink::writeValue(TraceSourceStream& stream, opal::r0main::OpalWordJsonWriter& writer,
                                 const RecordFieldValue& value) {
    namespace wordjson = opal::r0main::wordjson;
    switch (value.kind) {
        case RecordFieldValue::kUnsigned:
            writer.writeU64(value.number);
            return;
        case RecordFieldValue::kSigned:
            // The number carries the signed value as its 64-bit pattern, so -1 is held as all
            // ones.
            writer.writeS64(static_cast<int64_t>(value.number));
            return;
        case RecordFieldValue::kBool:
            writer.append(value.number != 0 ? wordjson::kTrue : wordjson::kFalse);
            return;
        case RecordFieldValue::kFloat:
            writer.writeValue(opal::r0main::OpalValue::fromDouble(value.real));
            return;
        case RecordFieldValue::kText:
            writer.writeString(std::string_view(reinterpret_cast<const char*>(value.data), value.length));
            return;
        case RecordFieldValue::kBytes:
            if (stream.useByteArray()) {
                bytes_.setByteArray(value.data, value.length);
                writer.writeValue(bytes_);
            } else {
                // A U64Array of the bytes packed little-endian into words.
                words_.assign((value.length + 7) / 8, 0);
                // Ten bytes need (10 + 7) / 8 = 2 words; byte 9 goes to word 1, bits 8 to 15, and
                // the six bytes left over stay zero.
                for (std::size_t i = 0; i < value.length; ++i)
                    words_[i / 8] |= uint64_t{value.data[i]} << (8 * (i % 8));
                // The header carries the count of words, not of bytes, so 10 and 16 bytes both
                // announce 2.
                writer.append(wordjson::kU64ArrayHeader + words_.size());
                writer.append(words_.data(), words_.size());
            }
            return;
    }
}

void setTraceEventTicks(TraceEventTicks ticks) {
    gTraceEventTicks.store(ticks, std::memory_order_relaxed);
}

TraceStreamLink::~TraceStreamLink() {
    for (TraceSourceStream* stream : streams_) stream->detachFromSource();
}

// Touches only streams_, not the set of enabled streams; a stream that is not listed changes
// nothing.
void TraceStreamLink::forget(TraceSourceStream& stream) {
    streams_.erase(std::remove(streams_.begin(), streams_.end(), &stream), streams_.end());
}

// Makes sure a consumer is registered for the current field mask and returns false if registration
// is refused. On a new class it rebuilds fields_ and values_, which run in parallel: entry i of
// both belongs to position i of the class.
bool TraceStreamLink::streamEntered() {
    const uint32_t mask = allFieldsMask(source_.getNumberOfFields());
    if (consumerClass_ != nullptr && consumerClass_->getMask() == mask) return true;
    // Fields added since the consumer was registered: it moves to the class
    // that has them, so that the new stream gets every field it asked for.
    auto* eventClass = static_cast<LOOMEventClass*>(source_.getEventClass(mask));
    // The new class is joined before the old one is left, so a refusal leaves the old registration
    // and field list working.
    if (eventClass->registerCallback(&TraceStreamLink::deliver, this) != QTX::v1::kConsumerOk) return false;
    unsubscribe();
    consumerClass_ = eventClass;
    fields_.clear();
    for (uint32_t position = 0; position < eventClass->getNumberOfFields(); ++position) {
        const auto& field =
            static_cast<const LOOMEventFieldType&>(*eventClass->getField(static_cast<int32_t>(position)));
        fields_.push_back({RecordFieldLayout(field), field.getIndex(), field.getName()});
    }
    values_.resize(fields_.size());
    // Makes isFor fail for every template prepared with the former fields, so each stream prepares
    // its words again at its next event.
    ++layout_;
    return true;
}

// The leaving stream must already be out of set_, or the last one to go would leave the consumer
// registered.
void TraceStreamLink::streamLeft() {
    if (set_.empty()) unsubscribe();
}

void TraceStreamLink::unsubscribe() {
    if (consumerClass_ == nullptr) return;
    consumerClass_->unregisterCallback(&TraceStreamLink::deliver, this);
    // Clearing the pointer makes a second call harmless and makes the next streamEntered register
    // again, even for an unchanged mask.
    consumerClass_ = nullptr;
}

void TraceStreamLink::deliver(void* link, QTX::v1::EventClass*, const uint8_t* record) {
    static_cast<TraceStreamLink*>(link)->deliverRecord(record);
}

void TraceStreamLink::deliverRecord(const uint8_t* record) {
    // Read once per record, so all streams report the same time for it.
    const uint64_t time = traceEventTicks();
    // The end of the source's record buffer bounds the reader, so the record has to lie inside
    // that buffer.
    RecordFieldReader reader(record, source_.recordBuffer() + source_.recordBufferSize());
    // Every field is converted once, wanted or not; the streams then pick theirs from values_, and
    // range gating may look at fields that are not sent.
    for (std::size_t i = 0; i < fields_.size(); ++i) reader.next(fields_[i].layout, values_[i]);
    // Every stream of the set as delivery began, in set order, that is still
    // in the set at its turn; the first exception leaves after all of them.
    constexpr std::size_t kFew = 4;
    // Up to four streams are copied to the stack, which spares a heap allocation per record; a
    // fifth moves the copy to the vector.
    opal::r0main::EventStream* few[kFew];
    std::vector<opal::r0main::EventStream*> many;
    opal::r0main::EventStream** streams = few;
    const std::size_t count = static_cast<std::size_t>(set_.end() - set_.begin());
    if (count > kFew) {
        many.assign(set_.begin(), set_.end());
        streams = many.data();
    } else {
        std::copy(set_.begin(), set_.end(), few);
    }
    std::exception_ptr first;
    for (std::size_t i = 0; i < count; ++i) {
        // Sending to one stream may take another out of the set, so membership is checked before
        // the copied pointer is used. A stream that joins meanwhile gets nothing from this record.
        if (!set_.contains(streams[i])) continue;
        try {
            sendEvent(static_cast<TraceSourceStream&>(*streams[i]), time);
        } catch (...) {
            // Later exceptions are dropped, but their streams do not keep the remaining ones from
            // being served.
            if (!first) first = std::current_exception();
        }
    }
    if (first) std::rethrow_exception(first);
}

std::vector<std::pair<std::size_t, std::string_view>> TraceStreamLink::sentNames(
    const TraceSourceStream& stream) const {
    std::vector<std::pair<std::size_t, std::string_view>> names;
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        // The source index decides whether the stream wants the field; the position i is what
        // sendEvent uses to find its value.
        if (stream.wants(fields_[i].index)) names.emplace_back(i, fields_[i].name);
    }
    return names;
}

// Builds one stream's message from values_, decides whether it goes out, then sends it. The
// template is prepared only when the field layout has changed or enabling has made it forget its
// words.
void TraceStreamLink::sendEvent(TraceSourceStream& stream, uint64_t time) {
    TraceEventTemplate& plan = stream.eventTemplate();
    if (!plan.isFor(layout_))
        plan.prepare(stream.callbackFunction, stream.receivingInstance, layout_, sentNames(stream));
    opal::r0main::OpalOutgoingRequest& event = stream.event();
    opal::r0main::OpalWordJsonWriter& writer = event.messageBuffer;
    const opal::r0main::OpalWordJsonObjectWriter fields = plan.begin(event, time);
    for (const TraceEventTemplate::SentField& field : plan.sentFields()) {
        plan.writeName(writer, field);
        const RecordFieldValue& value = values_[field.position];
        // Shortcut for unsigned numbers; it writes what writeValue would.
        if (value.kind == RecordFieldValue::kUnsigned) {
            writer.writeU64(value.number);
        } else {
            writeValue(stream, writer, value);
        }
    }
    // Reset for each event, or a value noted for an earlier record could gate this one.
    stream.rangeValueSet = false;
    if (!stream.traceRangeAspect.empty()) {
        for (std::size_t i = 0; i < fields_.size(); ++i)
            noteTraceRangeValue(stream, fields_[i].name, values_[i]);
    }
    bool send = true;
    // Ranges come before the counter, so an event outside them does not reach countEvent. With no
    // numeric field of that name, the ranges do not hold the event back.
    if (stream.rangeValueSet && !stream.matchesTraceRanges(stream.rangeValue)) {
        send = false;
    } else if (stream.counter) {
        send = stream.countEvent();
    }
    const uint64_t sourceInstId = stream.sourceInstIdOverride != opal::r0main::EventStream::kNoValue
                                      ? stream.sourceInstIdOverride
                                      : stream.instance->getInstId();
    // Runs for suppressed events too, so the fields object is closed either way; the next begin
    // clears the words.
    plan.end(event, fields, stream.esId, sourceInstId);
    if (!send) return;
    // The program's own emission, whichever request caused the event.
    const opal::r0main::OpalProgramWork emission(nullptr);
    // Must stay within the scope of emission, which marks the work as the program's own until the
    // function returns.
    stream.instance->sendRequest(event, opal::r0main::OpalRequestChannel::Event);
}

}  // namespace loom
