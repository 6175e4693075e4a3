// Parameter descriptions as debug interfaces keep them. The instances of one
// component type describe the same parameters, and each record is a few
// kilobytes of fixed text fields, so every distinct record (byte for byte) is
// stored once for the process and shared by whoever holds it; the last holder
// to let go frees it.
#pragma once

#include <memory>

#include "debug/core/qedi_parameter_records.h"

namespace loom {

using SharedParameterInfo = std::shared_ptr<const quorix::QEDIParameterInfo_t>;

// The shared copy of `record`. Safe to call from any thread.
SharedParameterInfo shareParameterInfo(const quorix::QEDIParameterInfo_t& record);

}  // namespace loom
