// The filter through which the FPGA system control publishes its clock
// divider: the ratio is fixed by the parent (100 / 1000000) and hidden.
#pragma once

#include "framework/generated/generated_type_row.h"
#include "framework/generated/parameter_filter.h"
#include "framework/generated/parameter_row.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

inline constexpr loom::ParameterRow kFpgaClockDividerEntries[] = {
    loom::setByParentEntry(loom::intParameter(
        "div", loom::kNoMinimum, loom::kNoMaximum, 1, "1", false,
        "Clock Rate Divider. This parameter is not exposed via QEDI and can only be set in TALQ")),
    loom::setByParentEntry(loom::intParameter(
        "mul", loom::kNoMinimum, loom::kNoMaximum, 1, "1", false,
        "Clock Rate Multiplier. This parameter is not exposed via QEDI and can only be set in TALQ")),
};

// The multiplier first, then the divider, whatever the parent's map holds.
inline constexpr loom::PassedValue kFpgaClockDividerValues[] = {
    {"mul", "100", nullptr, nullptr},
    {"div", "1000000", nullptr, nullptr},
};

ZRK_PARAMETER_FILTER(ParameterFilter_clockdivider_of_ClockDivider_to_FPGA_SysCtrl, kFpgaClockDividerEntries)

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
