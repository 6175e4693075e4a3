// The filters through which the timers publish their bus slaves: the
// window's "size" is fixed by the parent and hidden from its parameters.
#pragma once

#include "framework/generated/generated_type_row.h"
#include "framework/generated/parameter_filter.h"
#include "framework/generated/parameter_row.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

inline constexpr loom::ParameterRow kBusSlaveSizeSetByParent[] = {
    loom::setByParentEntry(loom::intParameter("size", loom::kNoMinimum, loom::kNoMaximum, 0, "0", false,
                                              "Addressable range of device (0 means 2^64)")),
};

// What the timers pass their bus slaves for the hidden entry: a 4 KiB window.
inline constexpr loom::PassedValue kTimerBusSlaveValues[] = {{"size", "4096", nullptr, nullptr}};

ZRK_PARAMETER_FILTER(ParameterFilter_busslave_of_QFXBusSlave_to_QWELL_Timer, kBusSlaveSizeSetByParent)
ZRK_PARAMETER_FILTER(ParameterFilter_busslave_of_QFXBusSlave_to_QWELL_DualTimer, kBusSlaveSizeSetByParent)

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
