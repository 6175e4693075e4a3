// The security modifier on a DMA master's path: transactions enter at
// "qfxbus_s", pass its bus modifier "qfxbusmodifier" and leave at
// "qfxbus_m" with their non-secure bit set from the master's security
// ("convertToSecure" asserted: secure) and the target's attribution label.
// Where the two disagree, `behaviour_s_to_ns` (a secure master) or
// `behaviour_ns_to_s` (a non-secure master) blocks the transaction (0: abort
// and "irq"), converts it to the target's security (2) or transmits it with
// the master's (any other value).
#pragma once

#include <cstdint>

#include "bus/interconnect/bus_mapper_control.h"
#include "bus/protocol/bus_protocols.h"
#include "framework/composite/leaf_component.h"
#include "framework/protocol/signal_protocols.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

class Component__SecurityModifier : public loom::LeafComponent {
public:
    static const loom::LeafDescription kLeaf;

    Component__SecurityModifier(const char* qualifiedName, loom::SimulationEngine* engine,
                                const loom::Params& parameters);
    ~Component__SecurityModifier() override;

    bool masterSecure() const { return masterSecure_; }

private:
    unsigned int remap(qfx::RemapRequest& request);
    void convertToSecureChanged(loom::SignalState state);

    void initAfterChildren() override { masterSecure_ = false; }

    bool masterSecure_ = false;

    QFXBus_45 qfxbus_s;
    QFXBus_45 qfxbus_m;
    Signal_45 convertToSecure;
    StateSignal_45 irq;
    qfx::QFXBusMapperControl mapperControl_;
};

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
