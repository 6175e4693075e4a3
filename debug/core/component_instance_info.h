// One factory entry: an instance of a component's subtree with its type
// description and parameters. The export layer reads entries in place, so
// the layout is fixed at 64 bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

#include "debug/core/qedi_records.h"

namespace loom {

struct ComponentInstanceInfo {
    // Shared records that live until process exit; the entry owns neither.
    const quorix::QEDITargetInfo_t* targetInfo = nullptr;
    uint32_t parameterCount = 0;
    const quorix::QEDIParameterInfo_t* parameterInfos = nullptr;
    // Dotted path relative to the factory's component; empty for the component itself.
    std::string instancePath;
    void* extra = nullptr;
};

static_assert(std::is_standard_layout<ComponentInstanceInfo>::value, "read in place");
static_assert(offsetof(ComponentInstanceInfo, parameterCount) == 8, "layout");
static_assert(offsetof(ComponentInstanceInfo, parameterInfos) == 16, "layout");
static_assert(offsetof(ComponentInstanceInfo, instancePath) == 24, "layout");
static_assert(offsetof(ComponentInstanceInfo, extra) == 56, "layout");
static_assert(sizeof(ComponentInstanceInfo) == 64, "layout");

}  // namespace loom
