/*
 * Lets a parent's filter act on a child's parameters in both directions. Listing asks the child
 * first and then rewrites the answer in the caller's buffer; setting clamps the values first and
 * then passes them on.
 */
#include "framework/generated/qedi_parameter_proxy.h"

#include <algorithm>
#include <vector>

QEDIParameterProxy::~QEDIParameterProxy() = default;

quorix::QEDIReturn_t QEDIParameterProxy::QEDIGetParameters(uint32_t start, uint32_t count, uint32_t* outCount,
                                                           quorix::QEDIParameterInfo_t* parameters) {
    quorix::QEDIReturn_t result = QEDI2Proxy::QEDIGetParameters(start, count, outCount, parameters);
    if (result != quorix::QEDI_RET_OK || !filter_ || filter_->empty()) return result;
    // Each record is looked up under its own name: the records are the
    // child's own parameters.
    std::vector<quorix::QEDIParameterInfo_t> published;
    filter_->filterParameterList(parameters, *outCount, "", published);
    // The filtered records overwrite the child's in the same buffer, so the filter must not yield
    // more than the *outCount records it was given.
    std::copy(published.begin(), published.end(), parameters);
    *outCount = static_cast<uint32_t>(published.size());
    return quorix::QEDI_RET_OK;
}

quorix::QEDIReturn_t QEDIParameterProxy::QEDISetParameters(uint32_t count,
                                                           quorix::QEDIParameterValue_t* values,
                                                           quorix::QEDIFactoryErrorMessage_t* error) {
    if (filter_ && values) {
        // Clamping changes the caller's own array.
        std::for_each(values, values + count,
                      [this](quorix::QEDIParameterValue_t& value) { filter_->clampParameterValue(value); });
    }
    return QEDI2Proxy::QEDISetParameters(count, values, error);
}
