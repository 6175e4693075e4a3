// A parameter record as a Part gives it, and the check that compares a
// published record with it field by field (the run-time flag is always 0).
#pragma once

#include <cstdint>
#include <limits>

#include "debug/core/qedi_parameter_records.h"

namespace platform_test {

struct ExpectedRecord {
    const char* name;
    uint32_t id;
    uint32_t type;
    int64_t minimum;
    int64_t maximum;
    int64_t defaultValue;
    const char* defaultText;
    const char* description;
};
void expectRecord(const quorix::QEDIParameterInfo_t& record, const ExpectedRecord& expected);

inline constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
inline constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
inline constexpr uint32_t kString = quorix::QEDI_PARAM_STRING;
inline constexpr uint32_t kBool = quorix::QEDI_PARAM_BOOL;
inline constexpr uint32_t kInt = quorix::QEDI_PARAM_INT;

}  // namespace platform_test
