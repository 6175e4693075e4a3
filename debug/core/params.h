// The property map of a component instance: parameter names (or dotted
// instance paths for descendants) to value texts, in byte-wise key order.
#pragma once

#include <map>
#include <string>

namespace loom {

using Params = std::map<std::string, std::string>;
using PropertyMap = Params;

}  // namespace loom
