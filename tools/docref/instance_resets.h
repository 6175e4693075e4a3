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

// A row's value after reset as the board's instances of its kind hold it.
struct InstanceResets {
    // False where the row does not follow the instance's parameters or the
    // kind does not compute it: the row's own values stand.
    bool computed = false;
    // Where every instance mapped at types 0 and 1 holds one value, and
    // every one mapped from type 2 on another (or the same).
    uint32_t reset = 0;
    uint32_t resetFromType2 = 0;
    // Otherwise each instance's value, the same at every type that maps it.
    InstanceValues perInstance;
};

// `row` at each of the board's instances of `kind` at each platform type
// that maps it. std::logic_error where instances differ and an instance's
// value differs between the types that map it.
InstanceResets instanceResets(const DeviceKind& kind, const loom::RegisterRow& row);

}  // namespace zrk::docref
