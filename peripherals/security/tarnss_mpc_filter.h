// The filter through which the memory protection controller publishes its
// bus slave: the register window's "size" is fixed at 4 KiB by the parent
// and hidden from its parameters.
#pragma once

#include "framework/generated/parameter_filter.h"
#include "peripherals/catalog/catalog_filters.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

ZRK_PARAMETER_FILTER(ParameterFilter_busslave_of_QFXBusSlave_to_TarnSS_MemoryProtectionController,
                     catalog::kRegisterWindowSizeEntries)

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
