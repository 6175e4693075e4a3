// The filter through which the serial port publishes its bus slave: the
// window's "size" is set to 4 KiB by the port and hidden from its users.
#pragma once

#include "peripherals/catalog/catalog_filters.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

ZRK_PARAMETER_FILTER(ParameterFilter_busslave_of_QFXBusSlave_to_BS223_SSP_TQB2,
                     catalog::kRegisterWindowSizeEntries)

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
