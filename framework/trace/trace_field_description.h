// The description of one field of a typed trace source, with its named
// values, as a describe operation builds it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "framework/connect/interned_name.h"

class TraceFieldDescription {
public:
    using EnumValue = std::pair<int32_t, const char*>;

    TraceFieldDescription() = default;
    // The text is kept once per process (null: empty).
    explicit TraceFieldDescription(const char* description);
    explicit TraceFieldDescription(const std::string& description) : description_(description) {}

    // Appends a named value; the name is copied into a store that lives until
    // the process ends. Calls chain.
    TraceFieldDescription& addEnumValue(int32_t value, const char* name);
    TraceFieldDescription& addEnumValue(int32_t value, const std::string& name) {
        return addEnumValue(value, name.c_str());
    }

    const std::string& description() const { return description_.str(); }
    const std::vector<EnumValue>& enumValues() const { return enumValues_; }
    // Name of the first entry with that value, or null.
    const char* enumValueName(int32_t value) const;
    // Throws std::out_of_range for an index at or beyond the count.
    const EnumValue& enumValueAt(std::size_t index) const { return enumValues_.at(index); }

private:
    loom::InternedName description_;
    std::vector<EnumValue> enumValues_;
};
