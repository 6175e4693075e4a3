// The static properties of the top component, answered by "getProperty".
#pragma once

#include "platform/types/composite_properties.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

inline constexpr auto kTopProperties = compositeProperties({"ZRK_TQB2_Tessel_Z44_UVO", "", "", "", "1.0"});

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
