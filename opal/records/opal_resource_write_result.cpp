/*
 * Writes the outcome of a resource write as an Object whose error list appears only if some write
 * failed.
 */
#include "opal/records/opal_resource_write_result.h"

#include "opal/records/opal_record_codec.h"
#include "opal/records/opal_record_keys.h"

namespace opal {
namespace r0main {

void writeResourceWriteResult(OpalWordJsonWriter& writer, const ResourceWriteResult& result) {
    RecordObjectWriter object(writer);
    if (!result.error.empty()) object.addU64Array(recordkeys::kError, result.error);
}

}  // namespace r0main
}  // namespace opal
