// The filters of the board's display children for their own children: the
// 4 KiB register window of the audio block's bus slave (its parent passes
// catalog::kRegisterWindowSizeValues); the front-panel window's filter of its
// GUI poller comes with the window.
#pragma once

#include "framework/generated/parameter_filter.h"
#include "framework/generated/parameter_row.h"
#include "hostio/panel/visualisation_filter.h"
#include "peripherals/catalog/catalog_filters.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

ZRK_PARAMETER_FILTER(ParameterFilter_busslave_of_QFXBusSlave_to_TQB2_Audio,
                     catalog::kRegisterWindowSizeEntries)

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
