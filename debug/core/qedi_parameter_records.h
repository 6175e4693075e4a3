// Records through which parameters are described, read, written and
// refused. Layouts are shared with the export layer and debuggers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "debug/core/text_field.h"

namespace quorix {

// Parameter data types.
enum : uint32_t {
    // Numbering starts at 1, so a default record, whose dataType is 0, has none of these types.
    QEDI_PARAM_STRING = 1,
    QEDI_PARAM_BOOL = 2,
    QEDI_PARAM_INT = 3,
};

// One parameter of a component or component type.
struct QEDIParameterInfo_t {
    uint32_t id = 0;
    char name[kTextFieldSize] = {};
    uint32_t dataType = 0;
    char description[kTextFieldSize] = {};
    // A 32-bit number rather than a bool, which fixes its size at 4 bytes in the shared layout.
    uint32_t isRunTime = 0;
    // The preceding field ends at 2060, so 4 bytes of padding bring this one to the 8-byte
    // boundary at 2064.
    int64_t minValue = 0;
    int64_t maxValue = 0;
    int64_t defaultValue = 0;
    char defaultString[kTextFieldSize] = {};

    // Declared explicitly because the constructor below would otherwise suppress it, and arrays of
    // records need it. It leaves the numbers 0 and the texts empty.
    QEDIParameterInfo_t() = default;
    QEDIParameterInfo_t(uint32_t id, const char* name, uint32_t dataType, const char* description,
                        uint32_t isRunTime, int64_t minValue, int64_t maxValue, int64_t defaultValue,
                        const char* defaultString);
};

static_assert(offsetof(QEDIParameterInfo_t, name) == 4, "layout");
static_assert(offsetof(QEDIParameterInfo_t, dataType) == 1028, "layout");
static_assert(offsetof(QEDIParameterInfo_t, description) == 1032, "layout");
static_assert(offsetof(QEDIParameterInfo_t, isRunTime) == 2056, "layout");
static_assert(offsetof(QEDIParameterInfo_t, minValue) == 2064, "layout");
static_assert(offsetof(QEDIParameterInfo_t, maxValue) == 2072, "layout");
static_assert(offsetof(QEDIParameterInfo_t, defaultValue) == 2080, "layout");
static_assert(offsetof(QEDIParameterInfo_t, defaultString) == 2088, "layout");
// The last text ends at 2088 + 1024 = 3112, a multiple of 8, so array entries follow each other
// without a gap.
static_assert(sizeof(QEDIParameterInfo_t) == 3112, "layout");

// One parameter value, read or written by id.
struct QEDIParameterValue_t {
    uint32_t parameterId = 0;
    uint32_t dataType = 0;
    // The number and the text are separate fields, not a union, so a record takes 16 + 1024 = 1040
    // bytes whatever its dataType.
    int64_t intValue = 0;
    char stringValue[kTextFieldSize] = {};
};

static_assert(offsetof(QEDIParameterValue_t, dataType) == 4, "layout");
static_assert(offsetof(QEDIParameterValue_t, intValue) == 8, "layout");
static_assert(offsetof(QEDIParameterValue_t, stringValue) == 16, "layout");
static_assert(sizeof(QEDIParameterValue_t) == 1040, "layout");

// Error codes of QEDIFactoryErrorMessage_t.
enum : uint32_t {
    // The codes cross the interface as bare numbers, so existing ones must keep their values.
    QEDI_FACTORY_NO_ERROR = 0,
    QEDI_FACTORY_TYPE_MISMATCH = 7,
    QEDI_FACTORY_OUT_OF_RANGE = 8,
    QEDI_FACTORY_INVALID_VALUE = 9,
    QEDI_FACTORY_INVALID_PARAMETER_ID = 10,
    QEDI_FACTORY_MISSING_ARGUMENT_OR_UNKNOWN_TYPE = 11,
};

constexpr std::size_t kFactoryMessageSize = 16384;
// Zero would not do as the marker, because it can be a parameter id.
constexpr uint32_t kNoParameterId = 0xFFFFFFFFu;

// Why a parameter value was refused.
struct QEDIFactoryErrorMessage_t {
    // A default-built message reads as no error and names no parameter, so a refusal has to set
    // both fields.
    uint32_t errorCode = QEDI_FACTORY_NO_ERROR;
    uint32_t erroneousParameterId = kNoParameterId;
    char message[kFactoryMessageSize] = {};
    uint32_t errorFlag = 0;
};

static_assert(offsetof(QEDIFactoryErrorMessage_t, erroneousParameterId) == 4, "layout");
static_assert(offsetof(QEDIFactoryErrorMessage_t, message) == 8, "layout");
static_assert(offsetof(QEDIFactoryErrorMessage_t, errorFlag) == 16392, "layout");
// Every field is aligned to at most 4 bytes, so the size is the plain sum 4 + 4 + 16384 + 4.
static_assert(sizeof(QEDIFactoryErrorMessage_t) == 16396, "layout");

}  // namespace quorix
