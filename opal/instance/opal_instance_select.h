#pragma once
// Selection of instances by a text of comma-separated words: instance ids,
// wildcard patterns on the name, "all", "components", "core" and "cores".

#include <string>
#include <vector>

#include "opal/records/opal_instance_info.h"

namespace opal {
namespace r0main {

// Copies of the selected entries, ordered by word, then by list order; each
// entry at most once. Raises nothing: an empty result is the caller's to
// report.
std::vector<InstanceInfo> selectInstances(const std::vector<InstanceInfo>& list, const std::string& text);

}  // namespace r0main
}  // namespace opal
