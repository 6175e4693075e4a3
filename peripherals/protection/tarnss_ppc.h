// The peripheral protection controller: sixteen guarded ports, each a pair
// of bus ports ("qfxbus_s[i]" in, "qfxbus_m[i]" out) with the bus modifier
// "bus_mapperi" between them. A new route of port i passes, aborts or
// answers read-as-zero/write-ignored by the port's security ("cfg_nonsec"
// bit i), its privilege rule ("cfg_ap" bit i), the access's security and
// privilege and the target's attribution label; a forbidden access raises
// "ppc_irq" and is decided again at the next access, answered by bit 0 of
// "cfg_sec_resp" (1 abort, 0 read-as-zero/write-ignored).
#pragma once

#include <cstdint>
#include <string>

#include "bus/interconnect/bus_mapper_control.h"
#include "bus/protocol/bus_protocols.h"
#include "framework/composite/leaf_component.h"
#include "framework/protocol/signal_protocols.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

class Component__TarnSS_PeripheralProtectionController : public loom::LeafComponent {
public:
    static constexpr uint32_t kPortCount = 16;
    static const loom::LeafDescription kLeaf;

    Component__TarnSS_PeripheralProtectionController(const char* qualifiedName,
                                                     loom::SimulationEngine* engine,
                                                     const loom::Params& parameters);
    ~Component__TarnSS_PeripheralProtectionController() override;

private:
    // Mapper-control port i, with its port number bound in.
    struct MapperControl {
        unsigned int remap(qfx::RemapRequest& request) { return owner->remap(port, request); }

        Component__TarnSS_PeripheralProtectionController* owner = nullptr;
        uint32_t port = 0;
        qfx::QFXBusMapperControl control;
    };

    // The access decision for a new route of port `port`.
    unsigned int remap(uint32_t port, qfx::RemapRequest& request);
    // The configuration inputs: a new word drops the routes of the ports
    // whose bit changed (for the two port words), then is stored.
    template <uint32_t Component__TarnSS_PeripheralProtectionController::*Word>
    void setPortWord(unsigned int value);
    void setResponseWord(unsigned int value) { responseWord_ = value; }
    template <uint32_t Component__TarnSS_PeripheralProtectionController::*Word>
    unsigned int getWord() {
        return this->*Word;
    }
    void invalidateRegion(unsigned long);
    void dropRoutes(uint32_t port);
    unsigned int deny(uint32_t port, qfx::RemapRequest& request);

    // Whether `diagnostics` asks for messages of `level` (texts are built
    // only then).
    bool tells(int64_t level) const { return integerParameter(0) >= level; }

    void initAfterChildren() override;
    void resetAfterChildren(int level) override;
    void clearConfiguration();

    QFXBus_45 qfxbus_s[kPortCount];
    QFXBus_45 qfxbus_m[kPortCount];
    ValueState_45 cfg_nonsec;
    ValueState_45 cfg_ap;
    ValueState_45 cfg_sec_resp;
    Value_64_45 idau_invalidate_region;
    StateSignal_45 ppc_irq;
    MapperControl mappers_[kPortCount];

    uint32_t nonSecureWord_ = 0;
    uint32_t accessWord_ = 0;
    uint32_t responseWord_ = 0;
};

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
