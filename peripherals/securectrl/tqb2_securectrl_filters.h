// The filters through which the secure control block publishes its four
// bus slaves: each register window's "size" is fixed at 0x6000 by the
// block and hidden from its parameters.
#pragma once

#include "framework/generated/parameter_filter.h"
#include "peripherals/catalog/catalog_filters.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

namespace secctrl_filters {

inline constexpr loom::PassedValue kMapWindowSizeValues[] = {{"size", "24576", nullptr, nullptr}};

}  // namespace secctrl_filters

ZRK_PARAMETER_FILTER(ParameterFilter_busslave_s_tqb2_of_QFXBusSlave_to_TQB2_SecureCtrl,
                     catalog::kRegisterWindowSizeEntries)
ZRK_PARAMETER_FILTER(ParameterFilter_busslave_ns_tqb2_of_QFXBusSlave_to_TQB2_SecureCtrl,
                     catalog::kRegisterWindowSizeEntries)
ZRK_PARAMETER_FILTER(ParameterFilter_busslave_s_tarn_of_QFXBusSlave_to_TQB2_SecureCtrl,
                     catalog::kRegisterWindowSizeEntries)
ZRK_PARAMETER_FILTER(ParameterFilter_busslave_ns_tarn_of_QFXBusSlave_to_TQB2_SecureCtrl,
                     catalog::kRegisterWindowSizeEntries)

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
