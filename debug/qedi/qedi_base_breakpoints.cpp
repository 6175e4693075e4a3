#include "debug/qedi/qedi_base.h"

namespace loom {

quorix::QEDIReturn_t QEDIBase::QEDIBptGetList(uint32_t, uint32_t, uint32_t*, quorix::QEDIBptDescription_t*) {
    return quorix::QEDI_RET_NOT_SUPPORTED;
}

quorix::QEDIReturn_t QEDIBase::QEDIBptRead(uint32_t, quorix::QEDIBptRequest_t*) {
    return quorix::QEDI_RET_NOT_SUPPORTED;
}

quorix::QEDIReturn_t QEDIBase::QEDIBptSet(quorix::QEDIBptRequest_t*, uint32_t*) {
    return quorix::QEDI_RET_NOT_SUPPORTED;
}

quorix::QEDIReturn_t QEDIBase::QEDIBptClear(uint32_t) {
    return quorix::QEDI_RET_NOT_SUPPORTED;
}

quorix::QEDIReturn_t QEDIBase::QEDIBptConfigure(uint32_t, quorix::QEDIBptConfigure_t) {
    return quorix::QEDI_RET_NOT_SUPPORTED;
}

}  // namespace loom
