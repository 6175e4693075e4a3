// The signal router type's name and static properties, answered by
// "getProperty" and "GetProperty".
#pragma once

#include "framework/composite/composite_properties.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

inline constexpr const char* kSignalRouterTypeName = "SignalRouter";

inline constexpr auto kSignalRouterProperties =
    loom::compositeProperties({kSignalRouterTypeName, "Other", "Signal router",
                               "doc/platform_components.html#signal_router", "unreleased"});

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
