// The factory of the version-0 power policy unit, type "PPUv0".
#pragma once

#include "peripherals/power/ppu_v0.h"
#include "debug/core/single_entry_factory.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

class PPUv0ComponentFactory : public loom::SingleEntryFactory<PPUv0NS::PPUv0> {
public:
    PPUv0ComponentFactory();
};

// The type's own entry: target information and parameter records.
const loom::ComponentInstanceInfo& ppuV0Entry();

// A new factory holding one reference; the caller releases it.
PPUv0ComponentFactory* create_PPUv0_factory();

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
