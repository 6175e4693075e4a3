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

// A byte block as a debugger takes it: a ByteArray, or its bytes packed
// little-endian into words; each form made once per field, when a stream
// first wants it.
class ByteBlockForms {
public:
    ByteBlockForms(const RecordFieldValue& value, opal::r0main::OpalValue& bytes,
                   std::vector<uint64_t>& words)
        : value_(value), bytes_(bytes), words_(words) {}

    const opal::r0main::OpalValue& bytes() {
        if (!bytesReady_) bytes_.setByteArray(value_.data, value_.length);
        bytesReady_ = true;
        return bytes_;
    }
    const std::vector<uint64_t>& words() {
        if (!wordsReady_) {
            words_.assign((value_.length + 7) / 8, 0);
            for (std::size_t i = 0; i < value_.length; ++i)
                words_[i / 8] |= uint64_t{value_.data[i]} << (8 * (i % 8));
        }
        wordsReady_ = true;
        return words_;
    }

private:
    const RecordFieldValue& value_;
    opal::r0main::OpalValue& bytes_;
    std::vector<uint64_t>& words_;
    bool bytesReady_ = false;
    bool wordsReady_ = false;
};

// A numeric field named by the stream's range aspect gates the event, also
// when the stream does not send it.
void noteTraceRangeValue(TraceSourceStream& stream, std::string_view name, const RecordFieldValue& value) {
    const bool numeric = value.kind == RecordFieldValue::kUnsigned ||
                         value.kind == RecordFieldValue::kSigned || value.kind == RecordFieldValue::kBool;
    if (!numeric || stream.traceRangeAspect != name) return;
    stream.rangeValueSet = true;
    stream.rangeValue = value.number;
}

void writeTraceField(TraceSourceStream& stream, std::string_view name, const RecordFieldValue& value,
                     ByteBlockForms& blocks) {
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
                stream.writeFieldValue(name, blocks.bytes());
            } else {
                stream.writeFieldU64Array(name, blocks.words());
            }
            return;
    }
}

}  // namespace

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

void TraceStreamLink::deliver(void* link, QTX::v1::EventClass* eventClass, const uint8_t* record) {
    static_cast<TraceStreamLink*>(link)->deliverRecord(*static_cast<LOOMEventClass*>(eventClass), record);
}

void TraceStreamLink::deliverRecord(const LOOMEventClass& eventClass, const uint8_t* record) {
    using opal::r0main::EventStream;
    set_.emitEventBegin(traceEventTicks());
    RecordFieldReader reader(record, source_.recordBuffer() + source_.recordBufferSize());
    const uint32_t count = eventClass.getNumberOfFields();
    for (uint32_t position = 0; position < count; ++position) {
        const auto& field =
            static_cast<const LOOMEventFieldType&>(*eventClass.getField(static_cast<int32_t>(position)));
        const RecordFieldValue value = reader.next(field);
        const int32_t index = field.getIndex();
        const std::string_view name = field.getName();
        ByteBlockForms blocks(value, bytes_, words_);
        set_.writeFields([&](EventStream& stream) {
            auto& traced = static_cast<TraceSourceStream&>(stream);
            if (traced.wants(index)) {
                writeTraceField(traced, name, value, blocks);
            } else if (!traced.traceRangeAspect.empty()) {
                noteTraceRangeValue(traced, name, value);
            }
        });
    }
    set_.emitEventEnd();
}

}  // namespace loom
