// The signature-independent part of every typed trace source: adding a
// described field, with the per-source overrides of field names,
// descriptions and named values.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/trace/trace_field_description.h"

namespace loom {
class EventSourceBase;
}

namespace trace_source_details {

struct default_allocator {};

using EnumEntries = std::vector<std::pair<int32_t, std::string>>;

// A fresh override changes nothing.
struct field_override {
    std::string newName;
    std::string description;
    EnumEntries enumEntries;
    bool appendEnums = true;
    bool replaceDescription = false;
};

class base {
public:
    base() = default;
    virtual ~base() = default;
    base(const base&) = delete;
    base& operator=(const base&) = delete;

    // Sets the default name and description where empty, then adds every
    // field in signature order.
    virtual void describeFields() = 0;

    // Adds one field, and its named values, to `source`, applying the
    // override registered for `name`.
    void addField(loom::EventSourceBase& source, const char* name, const TraceFieldDescription& description,
                  int32_t type, uint16_t size, uint16_t maxSize);

    void renameField(const std::string& field, const std::string& newName);
    bool setFieldDescription(const std::string& field, const std::string& description);
    // The entries replace the field's own named values.
    void setEnumValues(const std::string& field, const EnumEntries& entries);
    // The entries are merged with the field's own named values.
    bool addEnumValues(const std::string& field, const EnumEntries& entries);
    // A copy of `text` that lives as long as the source.
    const char* keepName(const char* text);

private:
    field_override& overrideFor(const std::string& field);
    // The named values to add, in the order to add them.
    static std::vector<std::pair<int32_t, const char*>> enumValuesToAdd(
        const TraceFieldDescription& description, const field_override& override);

    std::vector<std::unique_ptr<char[]>> keptNames_;
    std::unique_ptr<std::map<std::string, field_override>> overrides_;
};

}  // namespace trace_source_details
