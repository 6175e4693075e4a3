// The system information block: a read-only 4 KiB register block telling
// software which variant of the processor subsystem it runs on.
//   0x000 SYS_VERSION  0x22041743 on platform types 2 and 3, else 0x00041743
//   0x004 SYS_CONFIG   the variant's configuration, `has_crypto` in bit 11
//   0xFD0..0xFFC       identification bytes of its own
// Both registers are computed from the parameters at every read. Writes of
// 4 bytes at a multiple of 4 succeed and are dropped.
#pragma once

#include <cstdint>

#include "bus/protocol/bus_protocols.h"
#include "framework/composite/leaf_component.h"
#include "peripherals/timer/word_register_device.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

class Component__TarnSS_SystemInfo : public loom::LeafComponent {
public:
    static const loom::GeneratedTypeInfo kType;
    static const loom::GeneratedTypeRow kRow;
    static const loom::LeafDescription kLeaf;

    Component__TarnSS_SystemInfo(const char* qualifiedName, loom::SimulationEngine* engine,
                                 const loom::Params& parameters);
    ~Component__TarnSS_SystemInfo() override;

    // The word that holds `offset`; every write is dropped.
    uint32_t readRegister(uint32_t offset) override;
    // The same for a block built from `parameters` (the registers follow
    // only the parameters).
    static uint32_t resetValueOf(uint32_t offset, const loom::Params& parameters);

private:
    static uint32_t registerValue(uint32_t offset, int64_t platformType, bool hasCrypto);

    QFXBus_45 qfxbus_s;
    loom::periph::WordRegisterDevice device_{*this};
};

loom::ComponentFactory* create_TarnSS_SystemInfo_factory();

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
