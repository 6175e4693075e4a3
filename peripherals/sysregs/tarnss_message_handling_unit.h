// The message handling unit: one 4-bit pending-message word per processor,
// set and cleared through registers, each driving its processor's
// interrupt line while non-zero.
//   0x000 CPU0INTR_STAT  0x004 CPU0INTR_SET  0x008 CPU0INTR_CLR
//   0x010 CPU1INTR_STAT  0x014 CPU1INTR_SET  0x018 CPU1INTR_CLR
//   0xFD0..0xFFC         identification (part 0x856)
// Every write to a set or clear register drives that processor's
// `intr_out` element, changed or not. The unit is absent while
// `platform_type` is 0 or 1: every register reads 0 and writes do nothing.
#pragma once

#include <cstdint>

#include "bus/protocol/bus_protocols.h"
#include "framework/composite/leaf_component.h"
#include "framework/protocol/signal_protocols.h"
#include "peripherals/timer/word_register_device.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

class Component__TarnSS_MessageHandlingUnit : public loom::LeafComponent {
public:
    static constexpr uint32_t kProcessorCount = 2;

    static const loom::GeneratedTypeInfo kType;
    static const loom::GeneratedTypeRow kRow;
    static const loom::LeafDescription kLeaf;

    Component__TarnSS_MessageHandlingUnit(const char* qualifiedName, loom::SimulationEngine* engine,
                                          const loom::Params& parameters);
    ~Component__TarnSS_MessageHandlingUnit() override;

    // The register routines of bus and debugger alike: a read answers the
    // word that holds `offset`, a write goes to the register at `offset`.
    uint32_t readRegister(uint32_t offset) override;
    void writeRegister(uint32_t offset, uint32_t value) override;

private:
    bool present() const;
    // Element `processor` of `intr_out` from its status word, when bound.
    void driveInterrupt(uint32_t processor);
    // After the bus slave's reset: no message pending, both lines released.
    void resetAfterChildren(int level) override;

    uint32_t status_[kProcessorCount] = {0, 0};
    QFXBus_45 qfxbus_s;
    Signal_45 intr_out[kProcessorCount];
    loom::periph::WordRegisterDevice device_{*this};
};

loom::ComponentFactory* create_TarnSS_MessageHandlingUnit_factory();

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
