/*
 * Fills an instance record from one Object, setting all three members so that a reused record
 * keeps nothing old; a missing id or name throws before the properties are touched.
 */
#include "opal/records/opal_instance_info.h"

#include "opal/records/opal_record_keys.h"

namespace opal {
namespace r0main {

using namespace recordkeys;

void readInstanceInfo(OpalWordJsonReader& reader, InstanceInfo& out) {
    OpalWordJsonObjectReader object = reader.beginObject();
    bool present = false;
    object.getMandatoryU64(kInstId, out.instId);
    object.getMandatoryString(kInstName, out.instName);
    object.getOptionalMap(kProperties, out.properties, present, {});
}

}  // namespace r0main
}  // namespace opal
