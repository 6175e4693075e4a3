// The filter through which the audio stub publishes its bus slave: the
// window's "size" is set to 4 KiB by the stub and hidden from its users.
#pragma once

#include "framework/generated/generated_type_row.h"
#include "framework/generated/parameter_filter.h"
#include "framework/generated/parameter_row.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {
namespace audio {

inline constexpr loom::ParameterRow kBusSlaveEntries[] = {
    loom::setByParentEntry(loom::intParameter("size", loom::kNoMinimum, loom::kNoMaximum, 0, "0", false,
                                              "Addressable range of device (0 means 2^64)")),
};
inline constexpr loom::PassedValue kBusSlaveValues[] = {{"size", "4096", nullptr, nullptr}};

}  // namespace audio

ZRK_PARAMETER_FILTER(ParameterFilter_busslave_of_QFXBusSlave_to_TQB2_Audio, audio::kBusSlaveEntries)

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
