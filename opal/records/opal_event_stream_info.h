#pragma once
// The settings of one event stream and, once it exists, its ids: the record
// a client fills from an event spec and an event buffer takes per stream.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "opal/core/opal_value.h"
#include "opal/core/opal_wordjson_reader.h"
#include "opal/core/opal_wordjson_writer.h"
#include "opal/records/opal_event_counter_mode.h"
#include "opal/records/opal_event_source_info.h"

namespace opal {
namespace r0main {

struct EventStreamInfo {
    // The instance that holds the event source and creates the stream
    // (member "sInstId").
    uint64_t instId = ~uint64_t{0};
    // All ones: look the source up by evSrcName.
    uint64_t evSrcId = ~uint64_t{0};
    std::string evSrcName;
    std::vector<std::string> fields;
    // A field list was given; without one all fields are meant.
    bool hasFields = false;
    std::map<std::string, OpalValue> options;
    // All ones until the stream exists.
    uint64_t esId = ~uint64_t{0};
    bool disable = false;
    bool counter = false;
    EventCounterMode counterMode;
    bool hasCounterMode = false;
    std::string ecFunc;
    // All ones: the enabling instance receives the events.
    uint64_t ecInstId = ~uint64_t{0};
    uint64_t startVal = 0;
    bool stop = false;
    bool syncEc = false;
    // The selected source's description; never travels.
    EventSourceInfo evSrcInfo;
};

// Reads one Object into the record; every member that travels is set, an
// absent one to its default ("evSrcId", "ecInstId" and "esId" all ones,
// "startVal" 0). evSrcInfo is left as it is.
void readEventStreamInfo(OpalWordJsonReader& reader, EventStreamInfo& out);
// "sInstId" always, "fields" when hasFields (also empty), "counterMode" when
// hasCounterMode; ids when not all ones, texts and maps when not empty, flags
// when set.
void writeEventStreamInfo(OpalWordJsonWriter& writer, const EventStreamInfo& info);

}  // namespace r0main
}  // namespace opal
