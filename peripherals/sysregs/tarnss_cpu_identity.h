// The processor identity block: a 4 KiB register block whose one register,
// CPU_IDENTITY at 0x000, answers the low four bits of the reading access's
// master id, so each processor learns which one it is. The identification
// block (part 0x855) follows at 0xFD0; every offset reads 0 while
// `platform_type` is 0 or 1, where the block is absent. Writes of 4 bytes
// at a multiple of 4 succeed and change nothing. A debugger's read of
// CPU_IDENTITY uses `debugger_master_id` as its master id.
#pragma once

#include <cstdint>
#include <optional>

#include "bus/protocol/bus_protocols.h"
#include "framework/composite/leaf_component.h"
#include "peripherals/sysregs/attributed_register_device.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

class Component__TarnSS_CPUIdentity : public loom::LeafComponent,
                                      private loom::periph::AttributedRegisterBlock {
public:
    static const loom::GeneratedTypeInfo kType;
    static const loom::GeneratedTypeRow kRow;
    static const loom::LeafDescription kLeaf;

    Component__TarnSS_CPUIdentity(const char* qualifiedName, loom::SimulationEngine* engine,
                                  const loom::Params& parameters);
    ~Component__TarnSS_CPUIdentity() override;

    // The word that holds `offset` as an access with `masterId` reads it.
    uint32_t readIdentity(uint32_t offset, uint32_t masterId) const;
    // The debug view: read with `debugger_master_id`; writes change nothing.
    uint32_t readRegister(uint32_t offset) override;

private:
    std::optional<uint32_t> busRead(uint32_t word, const qfx::TransactionAttributes& attributes) override {
        return readIdentity(word, attributes.masterId);
    }
    bool busWrite(uint32_t, uint32_t) override { return true; }

    QFXBus_45 qfxbus_s;
    loom::periph::AttributedRegisterDevice device_{*this};
};

loom::ComponentFactory* create_TarnSS_CPUIdentity_factory();

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
