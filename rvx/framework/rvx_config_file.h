// Configuration files: PATH=VALUE lines, '#' comments and blank lines.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace rvx {

// The settings of the file in order; throws rvx_usage_error naming the
// file (and line) when it cannot be read or a line is not PATH=VALUE.
std::vector<std::pair<std::string, std::string>> read_config_file(const std::string& path);

} // namespace rvx
