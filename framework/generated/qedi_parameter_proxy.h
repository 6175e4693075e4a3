// A proxy in front of a filtered child's debug interface: the child's
// parameter list comes back as the parent publishes it, and integer values
// are brought into the parent's range before they reach the child. Target
// and filter belong to the parent and outlive the proxy.
#pragma once

#include "framework/generated/parameter_filter.h"
#include "framework/generated/qedi_proxy.h"

class QEDIParameterProxy : public quorix::QEDI2Proxy {
public:
    // `filter` may be null: the proxy then only forwards.
    QEDIParameterProxy(quorix::QEDI* target, const ParameterFilter* filter)
        : QEDI2Proxy(target), filter_(filter) {}
    ~QEDIParameterProxy() override;

    quorix::QEDIReturn_t QEDIGetParameters(uint32_t start, uint32_t count, uint32_t* outCount,
                                           quorix::QEDIParameterInfo_t* parameters) override;
    quorix::QEDIReturn_t QEDISetParameters(uint32_t count, quorix::QEDIParameterValue_t* values,
                                           quorix::QEDIFactoryErrorMessage_t* error) override;

private:
    const ParameterFilter* filter_;
};
