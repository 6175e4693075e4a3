/*
 * Subscribes one static callback to the chosen trace sources and turns each raw record into a
 * TraceRecord. The constructor attaches and remembers every event class, the callback decodes and
 * appends, and the destructor unsubscribes. The registry therefore has to outlive the recorder.
 */
#include "trace_recorder.h"

#include <string>

#include "script_check.h"

namespace periph_rig {

TraceRecorder::TraceRecorder(loom::ComponentTrace& registry, const std::vector<std::string>& names,
                             std::function<uint64_t()> now)
    : now_(std::move(now)) {
    if (names.empty()) {
        for (uint32_t k = 0; k < registry.getNumberOfTraceSources(); ++k) attach(registry.getTraceSource(k));
    }
    for (const std::string& name : names) {
        QTX::v1::TraceSource* source = registry.getTraceSourceByName(name.c_str());
        // A missing name ends the process here, before attach would use the null pointer.
        check("trace source " + name + " present", 1, source != nullptr);
        attach(source);
    }
}

// The callbacks hold a raw pointer to this recorder, so they must be removed before it goes away.
TraceRecorder::~TraceRecorder() {
    for (QTX::v1::EventClass* eventClass : classes_)
        eventClass->unregisterCallback(&TraceRecorder::onEvent, this);
}

void TraceRecorder::attach(QTX::v1::TraceSource* source) {
    const uint32_t fields = source->getNumberOfFields();
    // Selects every field, one bit each: two fields give 3. Shifting by 32 would be undefined,
    // hence the separate case.
    const uint32_t mask = fields >= 32 ? ~0u : (1u << fields) - 1;
    QTX::v1::EventClass* eventClass = source->getEventClass(mask);
    check(std::string("trace source ") + source->getName() + " subscribed", QTX::v1::kConsumerOk,
          static_cast<uint32_t>(eventClass->registerCallback(&TraceRecorder::onEvent, this)));
    classes_.push_back(eventClass);
}

void TraceRecorder::onEvent(void* self, QTX::v1::EventClass* eventClass, const uint8_t* record) {
    auto* recorder = static_cast<TraceRecorder*>(self);
    TraceRecord entry;
    entry.time = recorder->now_();
    entry.source = eventClass->getSource()->getName();
    for (uint32_t k = 0; k < eventClass->getNumberOfFields(); ++k) {
        const QTX::v1::EventFieldType* field = eventClass->getField(static_cast<int32_t>(k));
        const uint8_t* at = record + eventClass->getFieldOffset(static_cast<int32_t>(k));
        if (field->getSize() == 0) {
            // A variable-size field: two length bytes before its bytes.
            const size_t length = at[-2] | size_t{at[-1]} << 8;
            std::string text(reinterpret_cast<const char*>(at), length);
            // Keeps the text up to its first zero byte, so a counted terminator is not stored.
            entry.texts[field->getName()] = text.substr(0, text.find('\0'));
            continue;
        }
        uint64_t value = 0;
        // Reads the lowest byte first; bytes past the eighth do not fit and are left out.
        for (uint32_t b = 0; b < field->getSize() && b < 8; ++b) value |= uint64_t{at[b]} << (8 * b);
        entry.values[field->getName()] = value;
    }
    recorder->records.push_back(std::move(entry));
}

}  // namespace periph_rig
