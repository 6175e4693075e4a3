#pragma once
// The writer of the instance record the registry reports.

#include "opal/core/opal_wordjson_writer.h"
#include "opal/records/opal_instance_info.h"

namespace opal {
namespace r0main {

// An Object with "instId" and "instName", then "properties" when not empty;
// readInstanceInfo reads it back.
void writeInstanceInfo(OpalWordJsonWriter& writer, const InstanceInfo& info);

}  // namespace r0main
}  // namespace opal
