// The process-wide record of the component framework, shared by every copy
// of this code in the process through the process singleton "GlobalData".
#pragma once

#include <cstdint>

#include "debug/core/params_logger.h"

namespace loom {

struct GlobalData {
    uint16_t reserved16 = 0;
    uint32_t reserved32 = 7;
    ParamsLogger paramsLog;
};

static_assert(sizeof(GlobalData) == 56, "the singleton is registered with this size");

constexpr const char* kGlobalDataName = "GlobalData";

}  // namespace loom
