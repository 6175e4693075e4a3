#pragma once
// One event delivered from an event buffer, and the list of them.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "opal/core/opal_value.h"
#include "opal/core/opal_wordjson_reader.h"
#include "opal/core/opal_wordjson_writer.h"

namespace opal {
namespace r0main {

struct EventData {
    std::map<std::string, OpalValue> fields;
    // Simulation time of the event in ticks.
    uint64_t time = 0;
    // Index of the event's stream in the event buffer's stream descriptions.
    uint64_t esInfoId = ~uint64_t{0};
};

// Reads an Array of event Objects into the list in place: each with the
// mandatory "fields" (an Object), "time" and "esInfoId".
void readEventDataList(OpalWordJsonReader& reader, std::vector<EventData>& out);
// An Object whose only member "events" holds the Array of the events; an
// empty list is an empty Object.
void writeEventRecords(OpalWordJsonWriter& writer, const std::vector<EventData>& events);

}  // namespace r0main
}  // namespace opal
