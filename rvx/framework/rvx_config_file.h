// Configuration files: PATH=VALUE lines, '#' comments and blank lines.
#pragma once

#include "rvx/framework/rvx_options.h"

#include <cstddef>
#include <string>
#include <vector>

namespace rvx {

// The longest line a configuration file may hold, line end excluded.
inline constexpr size_t kConfigLineLimit = 64 * 1024;

// The settings of the file in order, each with its origin "FILE:LINE".
// Throws rvx_usage_error naming the file and the reason when it is no
// readable regular file, a read fails part-way or memory runs out, and the file and line for a line that is
// too long, holds a NUL byte or is not PATH=VALUE.
std::vector<rvx_setting> read_config_file(const std::string& path);

}  // namespace rvx
