// A trace source's streams and its one consumer: each record becomes one
// event of every enabled stream, its fields converted from the record.
#include <algorithm>
#include <atomic>
#include <string_view>

#include "framework/trace/event_source_base.h"
#include "framework/trace/opal_trace_stream.h"
#include "framework/trace/record_field_reader.h"

namespace loom {

namespace {

std::atomic<TraceEventTicks> gTraceEventTicks{nullptr};

uint64_t traceEventTicks() {
    const TraceEventTicks ticks = gTraceEventTicks.load(std::memory_order_relaxed);
    return ticks != nullptr ? ticks() : 0;
}

// Field i is selected by bit (i modulo kMaskBits).
uint32_t allFieldsMask(uint32_t fields) {
    return fields >= kMaskBits ? ~uint32_t{0} : (uint32_t{1} << fields) - 1;
}

// A numeric field named by the stream's range aspect gates the event, also
// when the stream does not send it.
void noteTraceRangeValue(TraceSourceStream& stream, std::string_view name, const RecordFieldValue& value) {
    const bool numeric = value.kind == RecordFieldValue::kUnsigned ||
                         value.kind == RecordFieldValue::kSigned || value.kind == RecordFieldValue::kBool;
    if (!numeric || stream.traceRangeAspect != name) return;
    stream.rangeValueSet = true;
    stream.rangeValue = value.number;
}

}  // namespace

void TraceStreamLink::writeField(TraceSourceStream& stream, std::string_view name,
                                 const RecordFieldValue& value) {
    switch (value.kind) {
        case RecordFieldValue::kUnsigned:
            stream.writeFieldU64(name, value.number);
            return;
        case RecordFieldValue::kSigned:
            stream.writeFieldS64(name, static_cast<int64_t>(value.number));
            return;
        case RecordFieldValue::kBool:
            stream.writeFieldBool(name, value.number != 0);
            return;
        case RecordFieldValue::kFloat:
            stream.writeFieldValue(name, opal::r0main::OpalValue::fromDouble(value.real));
            return;
        case RecordFieldValue::kText:
            stream.writeFieldString(
                name, std::string_view(reinterpret_cast<const char*>(value.data), value.length));
            return;
        case RecordFieldValue::kBytes:
            if (stream.useByteArray()) {
                bytes_.setByteArray(value.data, value.length);
                stream.writeFieldValue(name, bytes_);
            } else {
                // The bytes packed little-endian into words.
                words_.assign((value.length + 7) / 8, 0);
                for (std::size_t i = 0; i < value.length; ++i)
                    words_[i / 8] |= uint64_t{value.data[i]} << (8 * (i % 8));
                stream.writeFieldU64Array(name, words_);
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

void TraceStreamLink::forget(TraceSourceStream& stream) {
    streams_.erase(std::remove(streams_.begin(), streams_.end(), &stream), streams_.end());
}

bool TraceStreamLink::streamEntered() {
    const uint32_t mask = allFieldsMask(source_.getNumberOfFields());
    if (consumerClass_ != nullptr && consumerClass_->getMask() == mask) return true;
    // Fields added since the consumer was registered: it moves to the class
    // that has them, so that the new stream gets every field it asked for.
    auto* eventClass = static_cast<LOOMEventClass*>(source_.getEventClass(mask));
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
    return true;
}

void TraceStreamLink::streamLeft() {
    if (set_.empty()) unsubscribe();
}

void TraceStreamLink::unsubscribe() {
    if (consumerClass_ == nullptr) return;
    consumerClass_->unregisterCallback(&TraceStreamLink::deliver, this);
    consumerClass_ = nullptr;
}

void TraceStreamLink::deliver(void* link, QTX::v1::EventClass*, const uint8_t* record) {
    static_cast<TraceStreamLink*>(link)->deliverRecord(record);
}

void TraceStreamLink::deliverRecord(const uint8_t* record) {
    set_.emitEventBegin(traceEventTicks());
    RecordFieldReader reader(record, source_.recordBuffer() + source_.recordBufferSize());
    for (std::size_t i = 0; i < fields_.size(); ++i) reader.next(fields_[i].layout, values_[i]);
    set_.writeFields([this](opal::r0main::EventStream& stream) {
        auto& traced = static_cast<TraceSourceStream&>(stream);
        for (std::size_t i = 0; i < fields_.size(); ++i) {
            const DeliveredField& field = fields_[i];
            if (traced.wants(field.index)) {
                writeField(traced, field.name, values_[i]);
            } else if (!traced.traceRangeAspect.empty()) {
                noteTraceRangeValue(traced, field.name, values_[i]);
            }
        }
    });
    set_.emitEventEnd();
}

}  // namespace loom
