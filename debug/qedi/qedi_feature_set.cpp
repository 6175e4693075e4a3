/*
 * Fills a debugger's feature record from the kept fields and limits texts to what a 1024-byte
 * field can hold.
 */
#include "debug/qedi/qedi_feature_set.h"

#include <cstring>

#include "debug/core/text_field.h"

namespace loom {

void QEDIFeatureSet::writeTo(quorix::QEDITargetFeatures_t& record) const {
    // Clearing first makes the texts that nothing below fills read as empty.
    std::memset(static_cast<void*>(&record), 0, quorix::kTargetFeaturesFieldBytes);
    copyToField1024(record.featureName, featureName.c_str());
    copyToField1024(record.featureVersion, featureVersion.c_str());
#define ZRK_FEATURE_NUMBER(type, name) record.name = name;
#include "debug/core/qedi_target_feature_numbers.def"
#undef ZRK_FEATURE_NUMBER
    record.flagE = flagE;
}

}  // namespace loom

void copyToField1024(std::string& destination, const char* source) {
    // The scan stops at the limit, so a longer source needs no terminator within it.
    destination.assign(source != nullptr ? source : "",
                       source != nullptr ? strnlen(source, quorix::kTextFieldSize - 1) : 0);
}
