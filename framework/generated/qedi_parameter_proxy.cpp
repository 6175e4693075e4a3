#include "framework/generated/qedi_parameter_proxy.h"

// Placeholder bodies: the proxy helper writes this file.
QEDIParameterProxy::~QEDIParameterProxy() = default;
quorix::QEDIReturn_t QEDIParameterProxy::QEDIGetParameters(uint32_t, uint32_t, uint32_t*,
                                                           quorix::QEDIParameterInfo_t*) {
    return {};
}
quorix::QEDIReturn_t QEDIParameterProxy::QEDISetParameters(uint32_t, quorix::QEDIParameterValue_t*,
                                                           quorix::QEDIFactoryErrorMessage_t*) {
    return {};
}
