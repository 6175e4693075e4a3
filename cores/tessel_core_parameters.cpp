#include "cores/tessel_core_parameters.h"

#include "debug/core/parameter_text.h"

#include <algorithm>

namespace velk {

namespace {

struct IntegerParameter {
    const char* name;
    int64_t minValue;
    int64_t maxValue;
    int64_t defaultValue;
    const char* description;
    uint64_t TesselParameters::*field;
};

constexpr IntegerParameter kParameters[] = {
    {"INITNSVTOR", 0x0, 0xFFFFFF80, 0x0, "Non-Secure vector-table offset at reset",
     &TesselParameters::initNsVtor},
    {"INITSVTOR", 0x0, 0xFFFFFF80, 0x10000000, "Secure vector-table offset at reset",
     &TesselParameters::initSVtor},
    {"NUMIRQ", 1, 480, 32, "Number of user interrupts", &TesselParameters::numIrq},
    {"SAU", 0x0, 0x8, 0x8, "Number of SAU regions (0 => no SAU)", &TesselParameters::sau},
    {"master_id", 0x0, 0xFFFFFFFF, 0x0, "Master ID presented in bus transactions",
     &TesselParameters::masterId},
};

int64_t readInteger(const loom::Params& properties, const IntegerParameter& parameter) {
    auto it = properties.find(parameter.name);
    int64_t value = parameter.defaultValue;
    if (it == properties.end() || !parseParameterInteger(it->second, value)) return parameter.defaultValue;
    return std::clamp(value, parameter.minValue, parameter.maxValue);
}

}  // namespace

void TesselTargetInfo::describe() {
    setCoreInfo(kTesselTypeName, "Tessel-Z44 processor core", "");
    for (const IntegerParameter& p : kParameters)
        addIntParameter(p.name, p.minValue, p.maxValue, p.defaultValue, false, p.description);
}

TesselParameters TesselParameters::fromProperties(const loom::Params& properties) {
    TesselParameters values{};
    for (const IntegerParameter& p : kParameters)
        values.*p.field = static_cast<uint64_t>(readInteger(properties, p));
    return values;
}

}  // namespace velk
