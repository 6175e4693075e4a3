// One parameter as data: a row of a generated type's own parameter list or
// an entry of a parameter filter's table. The id comes from the platform
// numbering (parameter_ids.h); a filter entry adds its kind bits.
#pragma once

#include <cstdint>
#include <limits>

#include "debug/core/qedi_parameter_records.h"
#include "framework/generated/parameter_ids.h"

namespace loom {

struct ParameterRow {
    const char* name;  // a filter entry's key
    uint32_t id;
    uint32_t dataType;  // quorix::QEDI_PARAM_STRING, _BOOL or _INT
    const char* description;
    uint32_t isRunTime;
    int64_t minValue;
    int64_t maxValue;
    int64_t defaultValue;
    const char* defaultString;
};

constexpr int64_t kNoMinimum = std::numeric_limits<int64_t>::min();
constexpr int64_t kNoMaximum = std::numeric_limits<int64_t>::max();

// A boolean parameter: default "true" or "false", no range.
constexpr ParameterRow boolParameter(const char* name, bool defaultValue, bool isRunTime,
                                     const char* description) {
    return {name,
            generatedParameterId(name),
            quorix::QEDI_PARAM_BOOL,
            description,
            isRunTime,
            kNoMinimum,
            kNoMaximum,
            defaultValue ? 1 : 0,
            defaultValue ? "true" : "false"};
}

// An integer parameter; `defaultString` is the catalogue's text of
// `defaultValue` ("0x10000000", "32").
constexpr ParameterRow intParameter(const char* name, int64_t minValue, int64_t maxValue,
                                    int64_t defaultValue, const char* defaultString, bool isRunTime,
                                    const char* description) {
    return {name,
            generatedParameterId(name),
            quorix::QEDI_PARAM_INT,
            description,
            isRunTime,
            minValue,
            maxValue,
            defaultValue,
            defaultString};
}

constexpr ParameterRow stringParameter(const char* name, const char* defaultString, bool isRunTime,
                                       const char* description) {
    return {name,
            generatedParameterId(name),
            quorix::QEDI_PARAM_STRING,
            description,
            isRunTime,
            kNoMinimum,
            kNoMaximum,
            0,
            defaultString};
}

// Filter entries: an override stays published; forwarded and set-by-parent
// entries hide the parameter. Every entry is fixed at run time.
constexpr ParameterRow overrideEntry(ParameterRow row) {
    row.isRunTime = 0;
    return row;
}
constexpr ParameterRow forwardedEntry(ParameterRow row) {
    row.id |= kParameterForwarded;
    row.isRunTime = 0;
    return row;
}
constexpr ParameterRow setByParentEntry(ParameterRow row) {
    row.id |= kParameterSetByParent;
    row.isRunTime = 0;
    return row;
}

// The record of a row, texts cut at 1023 characters.
inline quorix::QEDIParameterInfo_t parameterRecord(const ParameterRow& row) {
    return {row.id,       row.name,     row.dataType,     row.description,  row.isRunTime,
            row.minValue, row.maxValue, row.defaultValue, row.defaultString};
}

}  // namespace loom
