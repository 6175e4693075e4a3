#include "debug/qedi/qedi_base.h"

namespace loom {

quorix::QEDIReturn_t QEDIBase::QEDIXfaceBypass(uint32_t, const char*, uint32_t, char*) {
    return quorix::QEDI_RET_NOT_SUPPORTED;
}

quorix::QEDIReturn_t QEDIBase::QEDIExecChangeMode(uint32_t) {
    return quorix::QEDI_RET_NOT_SUPPORTED;
}

quorix::QEDIReturn_t QEDIBase::QEDIExecSingleStep(uint32_t, bool, bool) {
    return quorix::QEDI_RET_NOT_SUPPORTED;
}

quorix::QEDIReturn_t QEDIBase::QEDIExecResetTarget(uint32_t) {
    return quorix::QEDI_RET_NOT_SUPPORTED;
}

quorix::QEDIReturn_t QEDIBase::QEDIExecRun() {
    return quorix::QEDI_RET_NOT_SUPPORTED;
}

quorix::QEDIReturn_t QEDIBase::QEDIExecHalt() {
    return quorix::QEDI_RET_NOT_SUPPORTED;
}

quorix::QEDIReturn_t QEDIBase::QEDIExecLoadApplication(const char*, bool, bool, void*) {
    return quorix::QEDI_RET_NOT_SUPPORTED;
}

quorix::QEDIReturn_t QEDIBase::handleBypassCommand(uint32_t, const char*, uint32_t, char*) {
    return quorix::QEDI_RET_NOT_SUPPORTED;
}

}  // namespace loom
