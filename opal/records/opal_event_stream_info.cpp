/*
 * Turns an event stream's settings into a WordJSON Object and back. Reader and writer use the same
 * keys and mostly agree on what an absent member means, so most defaults take no words. The field
 * list and the counter mode go through readOptionalMember, which leaves its output untouched when
 * the member is absent; the reader therefore resets those outputs itself and keeps a flag for
 * whether each was given.
 */
#include "opal/records/opal_event_stream_info.h"

#include "opal/records/opal_record_codec.h"
#include "opal/records/opal_record_keys.h"

namespace opal {
namespace r0main {

using namespace recordkeys;

void readEventStreamInfo(OpalWordJsonReader& reader, EventStreamInfo& out) {
    OpalWordJsonObjectReader object = reader.beginObject();
    bool present = false;
    object.getMandatoryU64(kSInstId, out.instId);
    object.getOptionalU64(kEvSrcId, out.evSrcId, present, kAllOnes);
    object.getOptionalString(kEvSrcName, out.evSrcName, present, std::string());
    out.hasFields =
        readOptionalMember(object, kFields, [&](OpalWordJsonReader& r) { r.readStringArray(out.fields); });
    // An absent list leaves names from an earlier use of out in place, so they are dropped here;
    // hasFields alone then tells absent from empty.
    if (!out.hasFields) out.fields.clear();
    object.getOptionalMap(kOptions, out.options, present, {});
    object.getOptionalBool(kDisable, out.disable, present, false);
    object.getOptionalBool(kCounter, out.counter, present, false);
    out.hasCounterMode = readOptionalMember(
        object, kCounterMode, [&](OpalWordJsonReader& r) { readEventCounterMode(r, out.counterMode); });
    // The nested record needs the same reset: a reused out must not show the previous stream's
    // counter mode beside a false flag.
    if (!out.hasCounterMode) out.counterMode = EventCounterMode();
    object.getOptionalString(kEcFunc, out.ecFunc, present, std::string());
    // An absent id is the record's own "not given" (all ones), not instance or
    // stream 0, so that a record written and read back is unchanged.
    object.getOptionalU64(kEcInstId, out.ecInstId, present, kAllOnes);
    object.getOptionalU64(kStartVal, out.startVal, present, 0);
    object.getOptionalBool(kStop, out.stop, present, false);
    object.getOptionalBool(kSyncEc, out.syncEc, present, false);
    object.getOptionalU64(kEsId, out.esId, present, kAllOnes);
}

void writeEventStreamInfo(OpalWordJsonWriter& writer, const EventStreamInfo& info) {
    RecordObjectWriter object(writer);
    object.addU64(kSInstId, info.instId);
    // Id 0 is a real id and is written; only all ones is left out, which the reader puts back.
    if (info.evSrcId != kAllOnes) object.addU64(kEvSrcId, info.evSrcId);
    if (!info.evSrcName.empty()) object.addString(kEvSrcName, info.evSrcName);
    // Chosen by the flag, not by the length: a given but empty list must travel as an empty Array,
    // since leaving it out would come back as all fields.
    if (info.hasFields) object.add(kFields, [&](OpalWordJsonWriter& w) { writeStringArray(w, info.fields); });
    if (!info.options.empty())
        object.add(kOptions, [&](OpalWordJsonWriter& w) { w.writeObject(info.options); });
    if (info.disable) object.addTrue(kDisable);
    if (info.counter) object.addTrue(kCounter);
    if (info.hasCounterMode) {
        object.add(kCounterMode, [&](OpalWordJsonWriter& w) { writeEventCounterMode(w, info.counterMode); });
    }
    if (!info.ecFunc.empty()) object.addString(kEcFunc, info.ecFunc);
    if (info.ecInstId != kAllOnes) object.addU64(kEcInstId, info.ecInstId);
    // A start value of all ones is not written and reads back as 0.
    if (info.startVal != kAllOnes) object.addU64(kStartVal, info.startVal);
    if (info.stop) object.addTrue(kStop);
    if (info.syncEc) object.addTrue(kSyncEc);
    if (info.esId != kAllOnes) object.addU64(kEsId, info.esId);
}

}  // namespace r0main
}  // namespace opal
