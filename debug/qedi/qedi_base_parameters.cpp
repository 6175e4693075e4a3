#include "debug/qedi/qedi_base.h"

namespace loom {

quorix::QEDIReturn_t QEDIBase::QEDIGetParameters(uint32_t, uint32_t, uint32_t*,
                                                 quorix::QEDIParameterInfo_t*) {
    return quorix::QEDI_RET_NOT_SUPPORTED;
}

quorix::QEDIReturn_t QEDIBase::QEDIGetParameterInfo(const char*, quorix::QEDIParameterInfo_t*) {
    return quorix::QEDI_RET_NOT_SUPPORTED;
}

quorix::QEDIReturn_t QEDIBase::QEDIGetParameterValues(uint32_t, uint32_t*, quorix::QEDIParameterValue_t*) {
    return quorix::QEDI_RET_NOT_SUPPORTED;
}

quorix::QEDIReturn_t QEDIBase::QEDISetParameters(uint32_t, quorix::QEDIParameterValue_t*,
                                                 quorix::QEDIFactoryErrorMessage_t*) {
    return quorix::QEDI_RET_NOT_SUPPORTED;
}

quorix::QEDIReturn_t QEDIBase::setParametersImpl(uint32_t, quorix::QEDIParameterValue_t*,
                                                 quorix::QEDIFactoryErrorMessage_t*) {
    return quorix::QEDI_RET_NOT_SUPPORTED;
}

void QEDIBase::addParameters(const QEDIParameterAccess*, uint32_t, const quorix::QEDIParameterInfo_t*,
                             uint32_t) {}

void QEDIBase::createParameterStore(const ComponentInstanceInfo&, const Params&) {}

}  // namespace loom
