// The static records of a generated type, built once per process on first
// use (thread-safe) and never freed: its target information and its
// parameter array, the own parameters followed by an uncounted sentinel.
#pragma once

#include "debug/core/component_instance_info.h"
#include "debug/core/qedi_records.h"
#include "framework/generated/generated_type_row.h"

namespace loom {

struct GeneratedTypeRecords {
    const quorix::QEDITargetInfo_t* targetInfo;
    // row.parameterCount records, then the sentinel.
    const quorix::QEDIParameterInfo_t* parameterInfos;
};

const GeneratedTypeRecords& staticRecordsOf(const GeneratedTypeRow& row);

// The type's own factory entry (empty path, static records), without
// building any child's entries: what a generated constructor reads as its
// own parameter list.
ComponentInstanceInfo ownEntryOf(const GeneratedTypeRow& row);

}  // namespace loom
