// The register a debugger reads a component's extended target features
// from: the one whose id its target features give.
#pragma once

#include <string>

#include "debug/core/qedi.h"
#include "debug/qedi/qedi_register_helpers.h"

namespace zrk_test {

// The name of the register whose id the target features of `target` give
// for the extended target features; empty when no register has that id.
inline std::string extendedTargetFeatureRegisterName(quorix::QEDI& target) {
    quorix::QEDITargetFeatures_t features;
    quorix::QEDIRegisterInfo_t info;
    if (target.QEDIGetTargetFeatures(&features) != quorix::QEDI_RET_OK ||
        !loom::findRegisterInfo(target, features.extendedTargetFeatureRegisterId, info))
        return {};
    return info.name;
}

}  // namespace zrk_test
