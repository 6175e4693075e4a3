#include "debug/core/parameter_text.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "debug/core/qedi.h"
#include "debug/core/text_field.h"
#include "runtime/bool_text.h"

namespace {

std::atomic<bool> parameterRangeChecksDisabled{false};

constexpr std::size_t kMaxTextValueLength = quorix::kTextFieldSize - 1;

// readErrorMessage stops enlarging its buffer here, whatever the interface says.
constexpr std::size_t kMaxErrorTextBytes = std::size_t{1} << 20;

bool parseParameterBool(const std::string& text, bool& value) {
    int error = 0;
    const bool parsed = parseBool(text.c_str(), &error);
    if (error != 0 || text.find('\0') != std::string::npos) return false;
    value = parsed;
    return true;
}

bool reportError(quorix::QEDIFactoryErrorMessage_t& error, const quorix::QEDIParameterInfo_t& parameter,
                 uint32_t code, const char* message) {
    error.errorCode = code;
    error.erroneousParameterId = parameter.id;
    copyToTextField(error.message, sizeof error.message, message);
    error.errorFlag = 1;
    return false;
}

bool checkInteger(const quorix::QEDIParameterInfo_t& parameter, int64_t value,
                  quorix::QEDIFactoryErrorMessage_t& error) {
    if (isParameterValueInRange(parameter, value)) return true;
    return reportError(error, parameter, quorix::QEDI_FACTORY_OUT_OF_RANGE, "value is out of range");
}

bool reportUnknownType(quorix::QEDIFactoryErrorMessage_t& error,
                       const quorix::QEDIParameterInfo_t& parameter) {
    return reportError(error, parameter, quorix::QEDI_FACTORY_MISSING_ARGUMENT_OR_UNKNOWN_TYPE,
                       "unknown parameter type");
}

}  // namespace

bool parseParameterInteger(const std::string& text, int64_t& value) {
    // strtoull would take the empty text as 0 and skip leading blanks.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text.front()))) return false;
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const unsigned long long parsed = std::strtoull(begin, &end, 0);
    if (errno == ERANGE || end != begin + text.size()) return false;
    value = static_cast<int64_t>(parsed);
    return true;
}

bool isParameterValueInRange(const quorix::QEDIParameterInfo_t& parameter, int64_t value) {
    const int64_t minimum = parameter.minValue;
    const int64_t maximum = parameter.maxValue;
    if (parameterRangeChecksDisabled.load(std::memory_order_relaxed)) return true;
    if (maximum == std::numeric_limits<int64_t>::max() || minimum == std::numeric_limits<int64_t>::min() ||
        (minimum == 0 && maximum == -1))
        return true;
    if (minimum > maximum) {
        const auto unsignedValue = static_cast<uint64_t>(value);
        return static_cast<uint64_t>(minimum) <= unsignedValue &&
               unsignedValue <= static_cast<uint64_t>(maximum);
    }
    return minimum <= value && value <= maximum;
}

void disableParameterRangeChecks() {
    parameterRangeChecksDisabled.store(true, std::memory_order_relaxed);
}

quorix::QEDIReturn_t setParameterValueFromText(quorix::QEDIParameterValue_t& value, const std::string& text) {
    switch (value.dataType) {
        case quorix::QEDI_PARAM_BOOL: {
            bool parsed = false;
            if (!parseParameterBool(text, parsed)) return quorix::QEDI_RET_INVALID_ARGUMENT;
            value.intValue = parsed ? 1 : 0;
            return quorix::QEDI_RET_OK;
        }
        case quorix::QEDI_PARAM_INT: {
            int64_t parsed = 0;
            if (!parseParameterInteger(text, parsed)) return quorix::QEDI_RET_INVALID_ARGUMENT;
            value.intValue = parsed;
            return quorix::QEDI_RET_OK;
        }
        case quorix::QEDI_PARAM_STRING:
            if (text.size() > kMaxTextValueLength) return quorix::QEDI_RET_INVALID_ARGUMENT;
            std::memcpy(value.stringValue, text.data(), text.size());
            std::memset(value.stringValue + text.size(), 0, sizeof value.stringValue - text.size());
            return quorix::QEDI_RET_OK;
        default:
            return quorix::QEDI_RET_INVALID_ARGUMENT;
    }
}

quorix::QEDIReturn_t parameterValueToText(const quorix::QEDIParameterValue_t& value, std::string& text) {
    switch (value.dataType) {
        case quorix::QEDI_PARAM_BOOL:
            text = value.intValue != 0 ? "true" : "false";
            return quorix::QEDI_RET_OK;
        case quorix::QEDI_PARAM_INT:
            text = std::to_string(value.intValue);
            return quorix::QEDI_RET_OK;
        case quorix::QEDI_PARAM_STRING:
            // A record filled without the terminator still ends at its field.
            text.assign(value.stringValue, strnlen(value.stringValue, sizeof value.stringValue));
            return quorix::QEDI_RET_OK;
        default:
            return quorix::QEDI_RET_INVALID_ARGUMENT;
    }
}

std::string parameterDefaultText(const quorix::QEDIParameterInfo_t& parameter) {
    switch (parameter.dataType) {
        case quorix::QEDI_PARAM_BOOL:
            return parameter.defaultValue ? "true" : "false";
        case quorix::QEDI_PARAM_INT:
            return parameter.defaultString[0] ? std::string(parameter.defaultString)
                                              : std::to_string(parameter.defaultValue);
        default:
            return parameter.defaultString;
    }
}

loom::Params withPublishedDefaults(const loom::Params& given, const quorix::QEDIParameterInfo_t* parameters,
                                   uint32_t count) {
    loom::Params values = given;
    for (uint32_t i = 0; i < count; ++i)
        values.emplace(parameters[i].name, parameterDefaultText(parameters[i]));
    return values;
}

bool checkParameterText(const quorix::QEDIParameterInfo_t& parameter, const std::string& text,
                        quorix::QEDIFactoryErrorMessage_t& error) {
    switch (parameter.dataType) {
        case quorix::QEDI_PARAM_BOOL: {
            bool parsed = false;
            if (parseParameterBool(text, parsed)) return true;
            return reportError(error, parameter, quorix::QEDI_FACTORY_INVALID_VALUE, "invalid boolean value");
        }
        case quorix::QEDI_PARAM_INT: {
            int64_t parsed = 0;
            if (!parseParameterInteger(text, parsed))
                return reportError(error, parameter, quorix::QEDI_FACTORY_INVALID_VALUE,
                                   "invalid integer value");
            return checkInteger(parameter, parsed, error);
        }
        case quorix::QEDI_PARAM_STRING:
            if (text.size() <= kMaxTextValueLength) return true;
            return reportError(error, parameter, quorix::QEDI_FACTORY_INVALID_VALUE,
                               "string value length exceeds maximum");
        default:
            return reportUnknownType(error, parameter);
    }
}

bool checkParameterValue(const quorix::QEDIParameterInfo_t& parameter,
                         const quorix::QEDIParameterValue_t& value,
                         quorix::QEDIFactoryErrorMessage_t& error) {
    if (value.dataType != parameter.dataType)
        return reportError(error, parameter, quorix::QEDI_FACTORY_TYPE_MISMATCH, "type mispatch");
    switch (value.dataType) {
        case quorix::QEDI_PARAM_BOOL:
        case quorix::QEDI_PARAM_STRING:
            return true;
        case quorix::QEDI_PARAM_INT:
            return checkInteger(parameter, value.intValue, error);
        default:
            return reportUnknownType(error, parameter);
    }
}

quorix::QEDIReturn_t readErrorMessage(quorix::QEDI& debugInterface, std::string& text) try {
    // Every text that a debug-interface base keeps fits the first buffer.
    std::vector<char> buffer(quorix::kTextFieldSize);
    std::string longest;
    for (;;) {
        uint32_t length = 0;
        const quorix::QEDIReturn_t status =
            debugInterface.QEDIGetErrorMessage(static_cast<uint32_t>(buffer.size()), &length, buffer.data());
        if (status != quorix::QEDI_RET_OK) return status;
        const std::size_t answered = strnlen(buffer.data(), std::min<std::size_t>(length, buffer.size()));
        const bool longer = answered > longest.size();
        if (longer) longest.assign(buffer.data(), answered);
        if (!longer || answered < buffer.size() || buffer.size() >= kMaxErrorTextBytes) break;
        buffer.assign(buffer.size() * 2, '\0');
    }
    text = longest;
    return quorix::QEDI_RET_OK;
} catch (const std::bad_alloc&) {
    return quorix::QEDI_RET_CODE_6;
}
