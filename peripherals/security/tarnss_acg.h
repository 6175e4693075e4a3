// The access control gate: data accesses enter at "qfxbus_s", pass its bus
// modifier "bus_mapper" and leave at "qfxbus_m". A new route passes while
// both power domains report on (low 16 bits of their status exactly 0x40)
// and the external gate is clear; otherwise it aborts, and a refusal for a
// domain that is off raises "wake_request" until both domains are on. With
// "enabled" false everything passes and nothing drops routes.
#pragma once

#include <cstdint>

#include "bus/interconnect/bus_mapper_control.h"
#include "bus/protocol/bus_protocols.h"
#include "framework/composite/leaf_component.h"
#include "framework/protocol/signal_protocols.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

class Component__TarnSS_AccessControlGate : public loom::LeafComponent {
public:
    static const loom::GeneratedTypeInfo kType;
    static const loom::GeneratedTypeRow kRow;
    static const loom::LeafDescription kLeaf;

    Component__TarnSS_AccessControlGate(const char* qualifiedName, loom::SimulationEngine* engine,
                                        const loom::Params& parameters);
    ~Component__TarnSS_AccessControlGate() override;

private:
    unsigned int remap(qfx::RemapRequest& request);
    void masterStatus(unsigned int value) { domainStatus(masterOn_, value); }
    void slaveStatus(unsigned int value) { domainStatus(slaveOn_, value); }
    void domainStatus(bool& on, uint32_t value);
    void externalGate(loom::SignalState state);
    void dropRoutes();
    void driveWakeRequest(loom::SignalState state);

    void resetAfterChildren(int level) override;

    const bool enabled_;
    bool externalBlock_ = false;
    bool masterOn_ = true;
    bool slaveOn_ = true;

    QFXBus_45 qfxbus_s;
    QFXBus_45 qfxbus_m;
    Value_45 master_ppuhwstat;
    Value_45 slave_ppuhwstat;
    Signal_45 wake_request;
    Signal_45 ext_gate;
    qfx::QFXBusMapperControl mapperControl_;
};

loom::ComponentFactory* create_TarnSS_AccessControlGate_factory();

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
