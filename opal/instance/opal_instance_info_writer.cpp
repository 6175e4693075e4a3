/*
 * Turns one InstanceInfo into a JSON object on the caller's writer, in a fixed member order; the
 * properties map is written from a callback that receives the writer to use.
 */
#include "opal/instance/opal_instance_info_writer.h"

#include "opal/records/opal_record_codec.h"
#include "opal/records/opal_record_keys.h"

namespace opal {
namespace r0main {

using namespace recordkeys;

void writeInstanceInfo(OpalWordJsonWriter& writer, const InstanceInfo& info) {
    RecordObjectWriter object(writer);
    object.addU64(kInstId, info.instId);
    object.addString(kInstName, info.instName);
    if (!info.properties.empty()) {
        object.add(kProperties, [&](OpalWordJsonWriter& out) { out.writeObject(info.properties); });
    }
}

}  // namespace r0main
}  // namespace opal
