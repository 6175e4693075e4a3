#pragma once
// What an instance keeps about one other instance once its client helpers
// asked for it: the memory spaces and the resources with their lookup keys.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "opal/records/opal_memory_space_info.h"
#include "opal/records/opal_resource_group_info.h"
#include "opal/records/opal_resource_info.h"

namespace opal {
namespace r0main {

struct InstanceCache {
    // Lookup keys (lookup names, "tag:", "crn:" and group-qualified forms),
    // each to an rscId.
    std::map<std::string, uint64_t> resourceSpecs;
    // Specs resolved before, each to its rscId.
    std::map<std::string, uint64_t> resolvedSpecs;
    std::vector<ResourceGroupInfo> resourceGroups;
    // As received, then those found by query.
    std::vector<ResourceInfo> resources;
    std::map<uint64_t, uint64_t> resourceIdToIndex;
    std::vector<MemorySpaceInfo> memorySpaces;
};

}  // namespace r0main
}  // namespace opal
