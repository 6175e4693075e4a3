// The signal router's one parameter, as its factory describes it and as the
// composite scheme stores it (a signed 32-bit platform type).
#pragma once

#include <cstdint>

#include "framework/composite/composite_table.h"
#include "framework/generated/parameter_row.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {
namespace signal_router {

inline constexpr loom::ParameterRow kFactoryParameters[] = {
    loom::intParameter("platform_type", 0, 3, 0, "0", false,
                       "0:TQB2/TQB3 ; 1:Tarn Kit ; 2:HLX-200/HLX-300 ; 3:TAVI"),
};

constexpr loom::CompositeParameterRow signed32(const loom::ParameterRow& row) {
    return {row.name,
            row.id,
            loom::CompositeParameterKind::kInt,
            32,
            true,
            row.minValue,
            row.maxValue,
            row.defaultValue,
            row.defaultString,
            row.description,
            row.isRunTime != 0};
}

inline constexpr loom::CompositeParameterRow kParameters[] = {signed32(kFactoryParameters[0])};
inline constexpr size_t kPlatformTypeRow = 0;
inline constexpr uint32_t kPlatformTypeId = kParameters[kPlatformTypeRow].id;
inline constexpr uint32_t kAccessorOrder[] = {kPlatformTypeId};

static_assert(kPlatformTypeId == 0x1000005C);

}  // namespace signal_router
}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
