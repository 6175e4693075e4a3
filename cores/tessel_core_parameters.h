// The Tessel-Z44 core's type: its parameters (for the factory's metadata and
// for the component's own parameter table), its static properties and the
// composite description that the component is built on.
#pragma once

#include "debug/core/basic_target_info.h"
#include "framework/composite/composite_table.h"

#include <cstddef>
#include <cstdint>

namespace velk {

inline constexpr const char* kTesselTypeName = "VELKTesselZ44JXT";
inline constexpr const char* kTesselModelName = "VELK_Tessel-Z44";
// Interrupt lines the core publishes, whatever NUMIRQ says.
inline constexpr uint32_t kTesselIrqLines = 480;

// Rows of the parameter table, in id order.
enum TesselParameterRow : size_t {
    kInitNsVtorRow,
    kInitSVtorRow,
    kNumIrqRow,
    kSauRow,
    kMasterIdRow,
    kTesselParameterCount
};

class TesselTargetInfo : public BasicTargetInfo {
public:
    void describe() override;
};

const loom::CompositeDescription& tesselCoreDescription();

}  // namespace velk
