/*
 * Gathers the text events that a trace registry raises while this object lives. The constructor
 * goes from interface to source to field to event class, and any missing link leaves the list
 * empty. The static callback gets `this` back as its context and appends one copied string for
 * each well-formed record.
 */
#include "rvx/framework/rvx_checkpoint_messages.h"

#include "framework/checkpoint/checkpoint_trace_sources.h"

#include <algorithm>
#include <cstring>

namespace rvx {

namespace {
// A string field's bytes follow its 16-bit stored length, which counts the
// terminating zero.
constexpr int64_t kStoredLengthBytes = 2;
}  // namespace

rvx_checkpoint_messages::rvx_checkpoint_messages(quorix::CAInterface* debug_interface) {
    auto* trace = debug_interface
                      ? dynamic_cast<QTX::v1::ComponentTraceInterface*>(
                            debug_interface->findInterface("ComponentTraceInterface1", 2, nullptr))
                      : nullptr;
    QTX::v1::TraceSource* source = trace ? trace->getTraceSourceByName(cp::kMessageSource.name) : nullptr;
    const QTX::v1::EventFieldType* field = source ? source->getFieldByName(cp::kMessageField.name) : nullptr;
    if (!field || field->getType() != QTX::v1::kFieldString) return;
    // The mask has one bit, at the field's index (index 3 gives 8), so `deliver` can ask for the
    // text as field 0.
    QTX::v1::EventClass* event_class = source->getEventClass(1u << field->getIndex());
    // Kept only once registration succeeded, since the destructor unregisters whenever this is
    // set.
    if (event_class && event_class->registerCallback(&deliver, this) == QTX::v1::kConsumerOk)
        event_class_ = event_class;
}

rvx_checkpoint_messages::~rvx_checkpoint_messages() {
    if (event_class_) event_class_->unregisterCallback(&deliver, this);
}

void rvx_checkpoint_messages::deliver(void* self, QTX::v1::EventClass* event_class, const uint8_t* record) {
    const int64_t offset = event_class->getFieldOffset(0);
    const auto size = static_cast<int64_t>(event_class->getRecordSize());
    // Below 2 the length would be read from before the record.
    if (offset < kStoredLengthBytes || offset > size) return;
    uint16_t stored = 0;
    std::memcpy(&stored, record + offset - kStoredLengthBytes, sizeof stored);
    const auto* text = reinterpret_cast<const char*>(record + offset);
    // The stored length is capped at the record's end, and strnlen drops the terminator: 6 stored
    // for "hello" gives 5 characters.
    const auto room = static_cast<size_t>(std::min<int64_t>(stored, size - offset));
    static_cast<rvx_checkpoint_messages*>(self)->texts_.emplace_back(text, strnlen(text, room));
}

}  // namespace rvx
