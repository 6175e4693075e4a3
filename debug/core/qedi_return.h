// Result codes of the component debug interface and the access-function
// results that components hand back to it.
#pragma once

#include <cstdint>

namespace quorix {

enum QEDIReturn_t : uint32_t {
    QEDI_RET_OK = 0,
    QEDI_RET_GENERAL_ERROR = 1,
    QEDI_RET_UNKNOWN_COMMAND = 2,
    QEDI_RET_INVALID_ARGUMENT = 3,
    QEDI_RET_NOT_SUPPORTED = 4,
    QEDI_RET_BAD_VALUE = 5,
    QEDI_RET_CODE_6 = 6,
    QEDI_RET_CODE_7 = 7,
    QEDI_RET_TARGET_BUSY = 8,
    QEDI_RET_BUFFER_TOO_SMALL = 9,
    QEDI_RET_CODE_10 = 10,
    QEDI_RET_ACCESS_DENIED = 11,
};

static_assert(sizeof(QEDIReturn_t) == 4, "result codes are 32-bit");

}  // namespace quorix

// Result of a component's register, memory or parameter access function:
// 0 to 11 mean the result code of equal value, anything larger is an error.
using AccessFuncResult = uint32_t;

// Silent mapping used by the memory paths: values above 11 become 1.
quorix::QEDIReturn_t accessFuncResultToStatus(AccessFuncResult result);

// Mapping used by the parameter paths: like accessFuncResultToStatus, but an
// unknown value is reported on standard error first.
quorix::QEDIReturn_t AccessFuncResultToQediStatus(AccessFuncResult result);
