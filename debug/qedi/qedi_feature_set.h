// The target features a debug interface keeps: the fields of the debugger's
// record without its four fixed 1 KiB texts (two of which nothing fills), so
// that an interface holds short names rather than 4 KiB of mostly zeros.
// The record is made when a debugger asks.
#pragma once

#include <cstdint>
#include <string>

#include "debug/core/qedi_target_records.h"

namespace loom {

struct QEDIFeatureSet {
    std::string featureName;
    std::string featureVersion;
#define ZRK_FEATURE_NUMBER(type, name) type name = 0;
#include "debug/core/qedi_target_feature_numbers.def"
#undef ZRK_FEATURE_NUMBER
    uint8_t flagE = 0;

    // The record's field bytes (quorix::kTargetFeaturesFieldBytes of them),
    // every byte set: texts cut to their field, the rest zero.
    void writeTo(quorix::QEDITargetFeatures_t& record) const;
};

}  // namespace loom

// A text kept for a 1024-byte field holds what the field would: at most 1023
// characters of `source`, none for a null source.
void copyToField1024(std::string& destination, const char* source);
