// The process-wide store of the records that publication through a filter
// copies: target-information copies and parameter arrays. Nothing is freed
// before process exit, so entries that point into the store stay valid.
#pragma once

#include <vector>

#include "debug/core/qedi_records.h"

namespace loom {

// A copy of `info` with `parameterCount` set to `count`.
const quorix::QEDITargetInfo_t* storeTargetInfoCopy(const quorix::QEDITargetInfo_t& info, uint32_t count);
// A copy of `records`; null for an empty list.
const quorix::QEDIParameterInfo_t* storeParameterArray(
    const std::vector<quorix::QEDIParameterInfo_t>& records);

}  // namespace loom
