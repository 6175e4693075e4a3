// The filters of two of the board's display children for their own
// children: the 4 KiB register window of the audio block's bus slave
// (hostio/display/audio_filter.h, beside the audio block) and the period of
// the visualisation window's GUI poller, which stays published with the
// window's own default and which the parent writes only where none is given.
#pragma once

#include "framework/generated/parameter_filter.h"
#include "framework/generated/parameter_row.h"
#include "hostio/display/audio_filter.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {
namespace board {

inline constexpr loom::ParameterRow kGuiPollerEntries[] = {
    loom::overrideEntry(loom::intParameter(
        "delay_ms", loom::kNoMinimum, loom::kNoMaximum, 50, "50", false,
        "Determines the period, in milliseconds of real time, between gui_callback() calls.")),
};

}  // namespace board

ZRK_PARAMETER_FILTER(ParameterFilter_idler_of_GUIPoll_to_TQB2_Visualisation, board::kGuiPollerEntries)

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
