// Parameter texts from the command line against every parameter kind: the
// checks and conversions must agree and never crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "debug/core/parameter_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    // The first byte picks the data type (0 to 4) and one of a few ranges.
    const uint32_t dataType = data[0] % 5;
    static const int64_t kRanges[][2] = {{0, 255}, {0, -1}, {-5, 5}, {16, -16}, {INT64_MIN, INT64_MAX}};
    const auto& range = kRanges[(data[0] / 5) % 5];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

    const quorix::QEDIParameterInfo_t parameter(1, "p", dataType, "", 0, range[0], range[1], 0, "");
    quorix::QEDIFactoryErrorMessage_t error;
    const bool valid = checkParameterText(parameter, text, error);

    quorix::QEDIParameterValue_t value;
    value.dataType = dataType;
    const bool converts = setParameterValueFromText(value, text) == quorix::QEDI_RET_OK;
    if (valid && !converts) std::abort();
    if (converts) {
        quorix::QEDIFactoryErrorMessage_t valueError;
        if (checkParameterValue(parameter, value, valueError) != valid) std::abort();
        std::string back;
        if (parameterValueToText(value, back) != quorix::QEDI_RET_OK) std::abort();
    }
    return 0;
}
