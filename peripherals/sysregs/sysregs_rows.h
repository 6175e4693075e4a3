// What the processor subsystem's four register blocks share as data: the
// filters through which they publish their bus slaves, the row of that bus
// slave (a 4 KiB window whose "size" the block sets itself and hides), and
// their `platform_type` parameter, kept in 32 bits and read back with its
// sign.
#pragma once

#include <cstdint>
#include <iterator>

#include "framework/composite/leaf_table.h"
#include "framework/generated/generated_type_row.h"
#include "framework/generated/parameter_filter.h"
#include "framework/generated/parameter_row.h"
#include "peripherals/catalog/catalog_child_factories.h"
#include "peripherals/catalog/catalog_filters.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

ZRK_PARAMETER_FILTER(ParameterFilter_busslave_of_QFXBusSlave_to_TarnSS_CPUIdentity,
                     catalog::kRegisterWindowSizeEntries)
ZRK_PARAMETER_FILTER(ParameterFilter_busslave_of_QFXBusSlave_to_TarnSS_SystemControl,
                     catalog::kRegisterWindowSizeEntries)
ZRK_PARAMETER_FILTER(ParameterFilter_busslave_of_QFXBusSlave_to_TarnSS_SystemInfo,
                     catalog::kRegisterWindowSizeEntries)
ZRK_PARAMETER_FILTER(ParameterFilter_busslave_of_QFXBusSlave_to_TarnSS_MessageHandlingUnit,
                     catalog::kRegisterWindowSizeEntries)

namespace sysregs {

// The block's bus slave, created through `Filter`.
template <class Filter>
constexpr loom::GeneratedChildRow registerWindowSlave() {
    return {"busslave", &catalog::busSlaveFactory, &loom::makeParameterFilter<Filter>,
            catalog::kRegisterWindowSizeValues,
            static_cast<uint32_t>(std::size(catalog::kRegisterWindowSizeValues))};
}

inline constexpr const char* kPlatformTypesToTavi = "0:TQB2 ; 1:Tarn Kit ; 2:HLX-200 3:TAVI";
inline constexpr const char* kPlatformTypesToHlx300 =
    "0:TQB2 ; 1:Tarn Kit ; 2:HLX-200 ; 3:TAVI ; 4:Brimhold_HLX-300";
inline constexpr const char* kPlatformTypesToHlx310 =
    "0:TQB2 ; 1:Tarn Kit ; 2:HLX-200 ; 3:TAVI ; 4:Brimhold_HLX-300 ; 5:Brimhold_HLX-310";

constexpr loom::ParameterRow platformTypeParameter(int64_t maximum, const char* description) {
    return loom::intParameter("platform_type", 0, maximum, 0, "0", false, description);
}

inline constexpr loom::LeafStorageRow kPlatformTypeStorage = {loom::generatedParameterId("platform_type"), 32,
                                                              true};

// The platform type on which the blocks that are absent on 0 and 1 (the
// CPU identity block, the message handling unit) exist; the revision of
// their identification is 1 on platform type 4.
constexpr bool presentOn(int64_t platformType) {
    return platformType > 1;
}
constexpr uint8_t revisionOn(int64_t platformType) {
    return platformType == 4 ? 1 : 0;
}

}  // namespace sysregs
}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
