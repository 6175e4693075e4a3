#pragma once
// One resource group of an instance: its names and the rscIds it lists, with
// its reader and writer.

#include <cstdint>
#include <string>
#include <vector>

#include "opal/core/opal_wordjson_reader.h"
#include "opal/core/opal_wordjson_writer.h"

namespace opal {
namespace r0main {

struct ResourceGroupInfo {
    std::string name;
    std::string cname;
    std::string description;
    std::vector<uint64_t> resourceList;
};

// "name", "cname" and "resourceList" mandatory, "description" optional.
void readResourceGroupInfo(OpalWordJsonReader& reader, ResourceGroupInfo& out);
// "name", "cname", "description" when not empty, "resourceList" always.
void writeResourceGroupInfo(OpalWordJsonWriter& writer, const ResourceGroupInfo& group);

}  // namespace r0main
}  // namespace opal
