#include "framework/generated/parameter_filter.h"

// Placeholder bodies: the filter helper writes this file.
ParameterFilter::~ParameterFilter() = default;

ParameterFilter::ParameterFilter(const loom::ParameterRow*, std::size_t) {}

void ParameterFilter::filterParameterList(const quorix::QEDIParameterInfo_t*, uint32_t, const std::string&,
                                          std::vector<quorix::QEDIParameterInfo_t>&) const {}
void ParameterFilter::getOverriddenDefault(loom::PropertyRef&, const std::string&) const {}
void ParameterFilter::clampToOverriddenRange(loom::PropertyRef&, const std::string&) const {}
void ParameterFilter::clampParameterValue(quorix::QEDIParameterValue_t&) const {}
const quorix::QEDIParameterInfo_t* ParameterFilter::find(const std::string&) const {
    return nullptr;
}
bool ParameterFilter::hides(const quorix::QEDIParameterInfo_t&) {
    return false;
}
