#pragma once
// The result of reading a list of resources, with its reader and writer.

#include <cstdint>
#include <string>
#include <vector>

#include "opal/core/opal_wordjson_reader.h"
#include "opal/core/opal_wordjson_writer.h"

namespace opal {
namespace r0main {

struct ResourceReadResult {
    // The values of the numeric resources, each in ceil(bitWidth / 64) words.
    std::vector<uint64_t> data;
    // The values of the string resources.
    std::vector<std::string> strings;
    // Laid out like data; a set bit marks an undefined bit of the value.
    std::vector<uint64_t> undefinedBits;
    // Pairs of resource id and its error code.
    std::vector<uint64_t> error;
};

void readResourceReadResult(OpalWordJsonReader& reader, ResourceReadResult& out);
// "data" always; "strings", "undefinedBits" and "error" when not empty.
void writeResourceReadResult(OpalWordJsonWriter& writer, const ResourceReadResult& result);

}  // namespace r0main
}  // namespace opal
