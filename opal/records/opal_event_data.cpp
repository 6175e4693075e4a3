/*
 * Reads lists of delivered events and writes them back, with one helper per direction for a single
 * event. The reader takes the bare Array, while the writer wraps it in an Object, so a reader of
 * that output must first go to the value of "events".
 */
#include "opal/records/opal_event_data.h"

#include "opal/records/opal_record_codec.h"
#include "opal/records/opal_record_keys.h"

namespace opal {
namespace r0main {

using namespace recordkeys;

namespace {

void readEventData(OpalWordJsonReader& reader, EventData& out) {
    OpalWordJsonObjectReader object = reader.beginObject();
    readMandatoryMember(object, kFields, [&](OpalWordJsonReader& r) { r.readObjectToMap(out.fields); });
    object.getMandatoryU64(kTime, out.time);
    object.getMandatoryU64(kEsInfoId, out.esInfoId);
}

void writeEventData(OpalWordJsonWriter& writer, const EventData& event) {
    RecordObjectWriter object(writer);
    object.add(kFields, [&](OpalWordJsonWriter& w) { w.writeObject(event.fields); });
    object.addU64(kTime, event.time);
    object.addU64(kEsInfoId, event.esInfoId);
}

}  // namespace

void readEventDataList(OpalWordJsonReader& reader, std::vector<EventData>& out) {
    readRecordArray(reader, out, readEventData);
}

void writeEventRecords(OpalWordJsonWriter& writer, const std::vector<EventData>& events) {
    RecordObjectWriter object(writer);
    // Leaves with no member added, so a receiver must take a missing "events" as no events.
    if (events.empty()) return;
    object.add(kEvents, [&](OpalWordJsonWriter& w) { writeRecordArray(w, events, writeEventData); });
}

}  // namespace r0main
}  // namespace opal
