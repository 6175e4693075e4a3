// The board type's name and static properties, answered by "getProperty"
// and "GetProperty".
#pragma once

#include "framework/generated/generated_type_info.h"
#include "framework/composite/composite_properties.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

inline constexpr const char* kBoardTypeName = "ZRK_TQB2_UVO";

inline constexpr auto kBoardProperties = loom::compositeProperties(
    {kBoardTypeName, "System", "TQB2 DUT with UVO DMAC", "", loom::kReleaseVersionText});

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
