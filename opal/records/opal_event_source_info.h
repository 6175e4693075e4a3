#pragma once
// The description of one event source with its fields and options, with its
// reader and writers.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "opal/core/opal_value.h"
#include "opal/core/opal_wordjson_reader.h"
#include "opal/core/opal_wordjson_writer.h"
#include "opal/records/opal_function_arg_info.h"

namespace opal {
namespace r0main {

struct EventFieldInfo {
    std::string name;
    std::string type;
    // The field's size in bytes.
    uint64_t size = 0;
    std::string description;
    std::vector<EnumElementInfo> enums;
};

struct EventSourceInfo {
    std::string name;
    std::string description;
    std::string format;
    std::vector<EventFieldInfo> fields;
    bool counter = false;
    bool hasSideEffects = false;
    uint64_t evSrcId = ~uint64_t{0};
    // Left out of event-source lists; never travels.
    bool isHidden = false;
    FunctionArgInfoMap options;
    // The owning instance, filled by the side that collects descriptions;
    // never travel.
    uint64_t instId = 0;
    std::string instName;
    std::map<std::string, OpalValue> properties;

    // Appends a field without enumeration elements and returns it for further
    // filling (valid until the next field is added).
    EventFieldInfo& addField(const std::string& fieldName, const std::string& fieldType, uint64_t sizeInBytes,
                             const std::string& fieldDescription);
};

void readEventSourceInfo(OpalWordJsonReader& reader, EventSourceInfo& out);
void readEventFieldInfo(OpalWordJsonReader& reader, EventFieldInfo& out);

// Members "name", "fields" (also when empty), "evSrcId", then "description",
// "format", "counter", "hasSideEffects" and "options" when they carry
// something.
void writeEventSourceInfo(OpalWordJsonWriter& writer, const EventSourceInfo& info);
// Members "name", "type", "size", then "description" and "enums" when not
// empty.
void writeEventFieldInfo(OpalWordJsonWriter& writer, const EventFieldInfo& field);

}  // namespace r0main
}  // namespace opal
