// The filter through which the front-panel window publishes its GUI poller:
// the period stays published with the window's own default, which the
// window writes only where none is given.
#pragma once

#include "framework/generated/parameter_filter.h"
#include "framework/generated/parameter_row.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

inline constexpr loom::ParameterRow kGuiPollerEntries[] = {
    loom::overrideEntry(loom::intParameter(
        "delay_ms", loom::kNoMinimum, loom::kNoMaximum, 50, "50", false,
        "Determines the period, in milliseconds of real time, between gui_callback() calls.")),
};

ZRK_PARAMETER_FILTER(ParameterFilter_idler_of_GUIPoll_to_TQB2_Visualisation, kGuiPollerEntries)

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
