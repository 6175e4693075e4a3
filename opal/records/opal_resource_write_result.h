#pragma once
// The result of writing a list of resources, with its writer.

#include <cstdint>
#include <vector>

#include "opal/core/opal_wordjson_writer.h"

namespace opal {
namespace r0main {

struct ResourceWriteResult {
    // Pairs of resource id and the error code of its failed write.
    std::vector<uint64_t> error;
};

// "error" when not empty, else an Object without members.
void writeResourceWriteResult(OpalWordJsonWriter& writer, const ResourceWriteResult& result);

}  // namespace r0main
}  // namespace opal
