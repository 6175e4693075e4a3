/*
 * Converts the description of an event source, with its fields and options, between structs and
 * Objects. The source functions hand each field to the field functions through the record array
 * helpers. Optional members are written only when they differ from their default, and the reader
 * puts that default back when they are absent.
 */
#include "opal/records/opal_event_source_info.h"

#include "opal/records/opal_record_codec.h"
#include "opal/records/opal_record_keys.h"

namespace opal {
namespace r0main {

using namespace recordkeys;

namespace {
const std::string kEmpty;
}  // namespace

// Appends a field without setting its enums and returns it, so the caller can still fill them in.
// Use the reference before the next addField, since growing the list may move its elements.
EventFieldInfo& EventSourceInfo::addField(const std::string& fieldName, const std::string& fieldType,
                                          uint64_t sizeInBytes, const std::string& fieldDescription) {
    EventFieldInfo field;
    field.name = fieldName;
    field.type = fieldType;
    field.size = sizeInBytes;
    field.description = fieldDescription;
    fields.push_back(std::move(field));
    return fields.back();
}

void readEventFieldInfo(OpalWordJsonReader& reader, EventFieldInfo& out) {
    OpalWordJsonObjectReader object = reader.beginObject();
    // Filled by the optional getters but not looked at: an absent member and one holding the
    // default read the same.
    bool present = false;
    object.getMandatoryString(kName, out.name);
    object.getMandatoryString(kType, out.type);
    object.getMandatoryU64(kSize, out.size);
    object.getOptionalString(kDescription, out.description, present, kEmpty);
    getOptionalEnumList(object, kEnums, out.enums, present, {});
}

void readEventSourceInfo(OpalWordJsonReader& reader, EventSourceInfo& out) {
    OpalWordJsonObjectReader object = reader.beginObject();
    bool present = false;
    object.getMandatoryString(kName, out.name);
    object.getOptionalString(kDescription, out.description, present, kEmpty);
    object.getOptionalString(kFormat, out.format, present, kEmpty);
    // Mandatory even for a source without fields, which must carry an empty Array.
    readMandatoryMember(object, kFields,
                        [&](OpalWordJsonReader& r) { readRecordArray(r, out.fields, readEventFieldInfo); });
    object.getOptionalBool(kCounter, out.counter, present, false);
    object.getOptionalBool(kHasSideEffects, out.hasSideEffects, present, false);
    object.getMandatoryU64(kEvSrcId, out.evSrcId);
    getOptionalFunctionArgInfoMap(object, kOptions, out.options, present, {});
}

void writeEventFieldInfo(OpalWordJsonWriter& writer, const EventFieldInfo& field) {
    RecordObjectWriter object(writer);
    object.addString(kName, field.name);
    object.addString(kType, field.type);
    object.addU64(kSize, field.size);
    if (!field.description.empty()) object.addString(kDescription, field.description);
    if (!field.enums.empty())
        object.add(kEnums, [&](OpalWordJsonWriter& w) { writeEnumList(w, field.enums); });
}

void writeEventSourceInfo(OpalWordJsonWriter& writer, const EventSourceInfo& info) {
    RecordObjectWriter object(writer);
    object.addString(kName, info.name);
    // Written also when there are no fields, as readEventSourceInfo demands the member.
    object.add(kFields,
               [&](OpalWordJsonWriter& w) { writeRecordArray(w, info.fields, writeEventFieldInfo); });
    object.addU64(kEvSrcId, info.evSrcId);
    if (!info.description.empty()) object.addString(kDescription, info.description);
    if (!info.format.empty()) object.addString(kFormat, info.format);
    // A counter without side effects carries kCounter and no kHasSideEffects, which reads back as
    // true and false.
    if (info.counter) object.addTrue(kCounter);
    if (info.hasSideEffects) object.addTrue(kHasSideEffects);
    if (!info.options.empty()) {
        object.add(kOptions, [&](OpalWordJsonWriter& w) { writeFunctionArgInfoMap(w, info.options); });
    }
}

}  // namespace r0main
}  // namespace opal
