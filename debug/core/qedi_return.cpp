/*
 * Maps the raw number of an access function to a result code; the reporting variant tests the
 * range just for its message and leaves the mapping to the silent one.
 */
#include "debug/core/qedi_return.h"

#include <cstdio>

quorix::QEDIReturn_t accessFuncResultToStatus(AccessFuncResult result) {
    if (result > quorix::QEDI_RET_ACCESS_DENIED) return quorix::QEDI_RET_GENERAL_ERROR;
    return static_cast<quorix::QEDIReturn_t>(result);
}

quorix::QEDIReturn_t AccessFuncResultToQediStatus(AccessFuncResult result) {
    if (result > quorix::QEDI_RET_ACCESS_DENIED)
        std::fprintf(stderr,
                     "QEDIBase::AccessFuncResultToQediStatus(): unknown AccessFuncResult value '%d'\n",
                     static_cast<int>(result));
    return accessFuncResultToStatus(result);
}
