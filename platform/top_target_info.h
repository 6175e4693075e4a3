// The description of the top component type and its own parameters.
#pragma once

#include "debug/core/basic_target_info.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

inline constexpr const char* kTopTypeName = "ZRK_TQB2_Tessel_Z44_UVO";

class TopTargetInfo : public BasicTargetInfo {
public:
    void describe() override {
        setInfo(kTopTypeName, "Tessel-Z44 TQB2 prototyping board with the UVO DMA controller", "");
        addBoolParameter("NSC_CFG_0", false, false, "Whether 0x10000000..0x1FFFFFFF is non-secure-callable");
        addBoolParameter("NSC_CFG_1", false, false, "Whether 0x30000000..0x3FFFFFFF is non-secure-callable");
    }
};

TopTargetInfo& topTargetInfo();

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
