/*
 * Moves a ResourceReadResult to and from its word-JSON Object. Only the data words are mandatory;
 * the other lists are left out when empty and come back as empty lists.
 */
#include "opal/records/opal_resource_read_result.h"

#include "opal/records/opal_record_codec.h"
#include "opal/records/opal_record_keys.h"

namespace opal {
namespace r0main {

using namespace recordkeys;

void readResourceReadResult(OpalWordJsonReader& reader, ResourceReadResult& out) {
    OpalWordJsonObjectReader object = reader.beginObject();
    bool present = false;
    const std::vector<uint64_t> none;
    object.getMandatoryU64Array(kData, out.data);
    // The strings are read by a callback that takes no default, so the absent case must clear the
    // list itself, or a reused result would keep old strings.
    if (!readOptionalMember(object, kStrings,
                            [&](OpalWordJsonReader& r) { r.readStringArray(out.strings); })) {
        out.strings.clear();
    }
    object.getOptionalU64Array(kUndefinedBits, out.undefinedBits, present, none);
    object.getOptionalU64Array(kError, out.error, present, none);
}

void writeResourceReadResult(OpalWordJsonWriter& writer, const ResourceReadResult& result) {
    RecordObjectWriter object(writer);
    // Written even when empty, because the reader demands it.
    object.addU64Array(kData, result.data);
    if (!result.strings.empty()) {
        object.add(kStrings, [&](OpalWordJsonWriter& w) { writeStringArray(w, result.strings); });
    }
    if (!result.undefinedBits.empty()) object.addU64Array(kUndefinedBits, result.undefinedBits);
    if (!result.error.empty()) object.addU64Array(kError, result.error);
}

}  // namespace r0main
}  // namespace opal
