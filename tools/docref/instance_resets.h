// What registers that follow an instance's parameters hold after reset at
// each of the board's instances: the property map each instance is built
// from, computed through the platform's own child rows and filters with
// every platform parameter at its default, given to the kind's computation
// of its values after reset.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "debug/core/params.h"
#include "tools/docref/reference_rows.h"

namespace zrk::docref {

// The property map the board builds the instance at `path` below it
// ("hlx200.sys_ppu") from at `platformType`. std::logic_error for a path
// that names no child.
loom::Params instanceProperties(const std::string& path, int platformType);

// (instance path, value) in the order of the board's instances.
using InstanceValues = std::vector<std::pair<std::string, uint32_t>>;

// The value after reset of `row` at each of the board's instances of
// `kind`, wherever the row follows the instance's parameters and the kind
// computes it; empty otherwise. std::logic_error where an instance's value
// differs between the platform types that map it.
InstanceValues instanceResets(const DeviceKind& kind, const loom::RegisterRow& row);

}  // namespace zrk::docref
