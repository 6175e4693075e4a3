// A parameter of a hand-written framework component, as its type
// description lists it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "debug/core/qedi_parameter_records.h"

class QEDIParameter {
public:
    // The texts must not be null; each is cut to 1023 characters. A
    // `conditionVariable` (may be null) makes the parameter available only
    // while that environment variable is set.
    QEDIParameter(const char* name, uint32_t dataType, const char* description, uint32_t isRunTime,
                  int64_t minValue, int64_t maxValue, int64_t defaultValue, const char* defaultString,
                  const char* conditionVariable);
    virtual ~QEDIParameter() = default;

    virtual std::unique_ptr<QEDIParameter> clone() const = 0;
    virtual void hookA() = 0;
    virtual void hookB() = 0;

    void setUserWord(void* word) { userWord_ = word; }
    void* userWord() const { return userWord_; }
    // True without a condition variable, else whether that variable is set.
    bool isAvailable() const;

    const quorix::QEDIParameterInfo_t& info() const { return info_; }

protected:
    QEDIParameter(const QEDIParameter&) = default;
    QEDIParameter& operator=(const QEDIParameter&) = default;

private:
    quorix::QEDIParameterInfo_t info_;
    void* userWord_ = nullptr;
    bool hasCondition_ = false;
    std::string conditionVariable_;
};

class BasicQEDIParameter : public QEDIParameter {
public:
    using QEDIParameter::QEDIParameter;

    std::unique_ptr<QEDIParameter> clone() const override;
    void hookA() override {}
    void hookB() override {}
};
