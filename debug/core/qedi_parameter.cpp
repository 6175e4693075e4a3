/*
 * Describes a component parameter whose availability may depend on an environment variable, looked
 * up anew at each isAvailable call.
 */
#include "debug/core/qedi_parameter.h"

#include "runtime/environment.h"

// The record's id is 0 here. A null conditionVariable is noted in hasCondition_, since a
// std::string cannot hold null.
QEDIParameter::QEDIParameter(const char* name, uint32_t dataType, const char* description, uint32_t isRunTime,
                             int64_t minValue, int64_t maxValue, int64_t defaultValue,
                             const char* defaultString, const char* conditionVariable)
    : info_(0, name, dataType, description, isRunTime, minValue, maxValue, defaultValue, defaultString),
      hasCondition_(conditionVariable != nullptr),
      conditionVariable_(conditionVariable ? conditionVariable : "") {}

bool QEDIParameter::isAvailable() const {
    return !hasCondition_ || GLWEnvironmentVariables::is_env_present(conditionVariable_.c_str());
}

// The copy shares the object that userWord_ points to.
std::unique_ptr<QEDIParameter> BasicQEDIParameter::clone() const {
    return std::unique_ptr<QEDIParameter>(new BasicQEDIParameter(*this));
}
