// The parameters of the Tessel-Z44 core: their description for the factory
// metadata and their values as one core instance reads them.
#pragma once

#include "debug/core/basic_target_info.h"
#include "debug/core/params.h"

#include <cstdint>

namespace velk {

inline constexpr const char* kTesselTypeName = "VELKTesselZ44JXT";
inline constexpr const char* kTesselModelName = "VELK_Tessel-Z44";
// Interrupt lines the core publishes, whatever NUMIRQ says.
inline constexpr uint32_t kTesselIrqLines = 480;

class TesselTargetInfo : public BasicTargetInfo {
public:
    void describe() override;
};

// One instance's values: its parameter texts, each cut to the parameter's
// range, or the default where the text is missing or not a number.
struct TesselParameters {
    uint64_t initNsVtor;
    uint64_t initSVtor;
    uint64_t numIrq;
    uint64_t sau;
    uint64_t masterId;

    static TesselParameters fromProperties(const loom::Params& properties);
};

}  // namespace velk
