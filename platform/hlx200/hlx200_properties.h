// The HLX-200 type's name and static properties, answered by "getProperty"
// and "GetProperty".
#pragma once

#include "framework/generated/generated_type_info.h"
#include "framework/composite/composite_properties.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

inline constexpr const char* kHLX200TypeName = "HLX200";

inline constexpr auto kHLX200Properties = loom::compositeProperties(
    {kHLX200TypeName, "System", "HLX-200 subsystem", "", loom::kReleaseVersionText});

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
