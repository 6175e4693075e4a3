// The top's six parameter filters, in the order the top publishes its
// filtered children.
#pragma once

#include "framework/generated/parameter_filter.h"
#include "platform/top/top_filter_rows.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

// Each filter is a type of its own because filteredChild takes it as a template argument, yet the
// six draw on four tables: cpu0 and cpu1 share one, and so do the two clock dividers. The bus
// decoder and the master clock need none, as their rows use unfilteredChild.
ZRK_PARAMETER_FILTER(ParameterFilter_cpu0_of_VELKTesselZ44JXT_to_ZRK_TQB2_Tessel_Z44_UVO,
                     top::kProcessorEntries)
ZRK_PARAMETER_FILTER(ParameterFilter_cpu1_of_VELKTesselZ44JXT_to_ZRK_TQB2_Tessel_Z44_UVO,
                     top::kProcessorEntries)
ZRK_PARAMETER_FILTER(ParameterFilter_zrk_tqb2_of_ZRK_TQB2_UVO_to_ZRK_TQB2_Tessel_Z44_UVO, top::kBoardEntries)
ZRK_PARAMETER_FILTER(ParameterFilter_idau_of_IDAU_to_ZRK_TQB2_Tessel_Z44_UVO, top::kIdauEntries)
ZRK_PARAMETER_FILTER(ParameterFilter_clk25Mhz_of_ClockDivider_to_ZRK_TQB2_Tessel_Z44_UVO,
                     top::kClockDividerEntries)
ZRK_PARAMETER_FILTER(ParameterFilter_clk25khz_of_ClockDivider_to_ZRK_TQB2_Tessel_Z44_UVO,
                     top::kClockDividerEntries)

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
