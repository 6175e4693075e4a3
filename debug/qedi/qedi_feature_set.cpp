#include "debug/qedi/qedi_feature_set.h"

#include <cstring>

#include "debug/core/text_field.h"

namespace loom {

void QEDIFeatureSet::writeTo(quorix::QEDITargetFeatures_t& record) const {
    std::memset(static_cast<void*>(&record), 0, quorix::kTargetFeaturesFieldBytes);
    copyToField1024(record.featureName, featureName.c_str());
    copyToField1024(record.featureVersion, featureVersion.c_str());
    record.reserved0 = reserved0;
    record.flagA = flagA;
    record.flagB = flagB;
    record.resetLevelCount = resetLevelCount;
    record.execModeCount = execModeCount;
    record.reserved1 = reserved1;
    record.memorySpaceCount = memorySpaceCount;
    record.registerGroupCount = registerGroupCount;
    record.reserved2 = reserved2;
    record.pcRegisterId = pcRegisterId;
    record.supportedBreakpointTypes = supportedBreakpointTypes;
    record.reserved3 = reserved3;
    record.flagC = flagC;
    record.extendedTargetFeatureRegisterId = extendedTargetFeatureRegisterId;
    record.flagE = flagE;
}

}  // namespace loom

void copyToField1024(std::string& destination, const char* source) {
    destination.assign(source != nullptr ? source : "",
                       source != nullptr ? strnlen(source, quorix::kTextFieldSize - 1) : 0);
}
