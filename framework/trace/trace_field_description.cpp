#include "framework/trace/trace_field_description.h"

#include "framework/trace/literal_text.h"

TraceFieldDescription::TraceFieldDescription(const char* description)
    : description_(loom::internLiteral(description != nullptr ? description : "")) {}

// Enum names repeat across every instance of a component type: each is kept
// once per process, valid until the process ends.
TraceFieldDescription& TraceFieldDescription::addEnumValue(int32_t value, const char* name) {
    enumValues_.emplace_back(value, loom::internLiteral(name != nullptr ? name : "").str().c_str());
    return *this;
}

const char* TraceFieldDescription::enumValueName(int32_t value) const {
    for (const EnumValue& entry : enumValues_) {
        if (entry.first == value) return entry.second;
    }
    return nullptr;
}
