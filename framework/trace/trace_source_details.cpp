/*
 * Stores per-field overrides and applies them while a typed source adds its fields. The setters
 * fill a map keyed by the field's signature name; addField looks that name up, settles the final
 * name, description and named values, and passes them to the event source. An override therefore
 * affects only fields added after it was set, and a renamed field is still addressed by its old
 * name.
 */
#include "framework/trace/trace_source_details.h"

#include <cstring>

#include "framework/trace/event_source_base.h"

namespace trace_source_details {

field_override& base::overrideFor(const std::string& field) {
    // The map is created on the first override, so a source without any carries just a null
    // pointer.
    if (!overrides_) overrides_ = std::make_unique<std::map<std::string, field_override>>();
    return (*overrides_)[field];
}

void base::renameField(const std::string& field, const std::string& newName) {
    overrideFor(field).newName = newName;
}

bool base::setFieldDescription(const std::string& field, const std::string& description) {
    field_override& entry = overrideFor(field);
    entry.description = description;
    // A flag rather than a test for empty text, so that a description can be replaced by an empty
    // one.
    entry.replaceDescription = true;
    return true;
}

void base::setEnumValues(const std::string& field, const EnumEntries& entries) {
    field_override& entry = overrideFor(field);
    entry.enumEntries = entries;
    // An empty list in this mode strips the field of its named values, and addField then keeps its
    // plain type.
    entry.appendEnums = false;
}

bool base::addEnumValues(const std::string& field, const EnumEntries& entries) {
    field_override& entry = overrideFor(field);
    entry.enumEntries.insert(entry.enumEntries.end(), entries.begin(), entries.end());
    entry.appendEnums = true;
    return true;
}

const char* base::keepName(const char* text) {
    const std::size_t length = std::strlen(text) + 1;
    // Each copy has its own allocation, so the returned pointers stay valid when the vector grows.
    keptNames_.push_back(std::make_unique<char[]>(length));
    std::memcpy(keptNames_.back().get(), text, length);
    return keptNames_.back().get();
}

std::vector<std::pair<int32_t, const char*>> base::enumValuesToAdd(const TraceFieldDescription& description,
                                                                   const field_override& override) {
    std::vector<std::pair<int32_t, const char*>> values;
    if (!override.appendEnums) {
        for (const auto& entry : override.enumEntries) values.emplace_back(entry.first, entry.second.c_str());
        return values;
    }
    // Without override entries the description's order and duplicates are kept; merging would sort
    // and reduce them.
    if (override.enumEntries.empty()) return description.enumValues();
    // Merged by value, ascending; override names win, then later names.
    std::map<int32_t, const char*> merged;
    for (const auto& entry : description.enumValues()) merged[entry.first] = entry.second;
    // Runs second so that it overwrites: 2 "b", 1 "a" merged with an override 1 "x" gives 1 "x", 2
    // "b".
    for (const auto& entry : override.enumEntries) merged[entry.first] = entry.second.c_str();
    values.assign(merged.begin(), merged.end());
    return values;
}

void base::addField(loom::EventSourceBase& source, const char* name, const TraceFieldDescription& description,
                    int32_t type, uint16_t size, uint16_t maxSize) {
    static const field_override kNoOverride;
    const field_override* override = &kNoOverride;
    if (overrides_) {
        auto it = overrides_->find(name);
        if (it != overrides_->end()) override = &it->second;
    }
    const char* fieldName = override->newName.empty() ? name : override->newName.c_str();
    // Both arms are const std::string lvalues, so no temporary is made and the pointer is still
    // valid in the calls below.
    const char* fieldDescription =
        (override->replaceDescription ? override->description : description.description()).c_str();
    const auto values = enumValuesToAdd(description, *override);
    if (values.empty()) {
        source.addField(fieldName, fieldDescription, type, size, maxSize);
        return;
    }
    // The description's own names live as long as the process; an override's
    // may change, so the field gets copies of those.
    const bool ownNames = override->appendEnums && override->enumEntries.empty();
    // Having named values makes the field an enumeration (kFieldEnum) whatever type was passed in;
    // the sizes are kept.
    const auto index = static_cast<int32_t>(source.addField(fieldName, fieldDescription, 3, size, maxSize));
    for (const auto& value : values)
        source.addEnumElement(index, static_cast<uint32_t>(value.first),
                              ownNames ? value.second : keepName(value.second));
}

}  // namespace trace_source_details
