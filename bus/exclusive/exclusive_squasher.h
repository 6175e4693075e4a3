// The exclusive squasher ("QFXBusExclusiveSquasher"), a generated leaf:
// every transaction that enters "qfxbus_s" leaves through "qfxbus_m" at the
// same address with its exclusive attribute cleared. A bus modifier child
// "bus_modifier" carries the traffic; the squasher supplies its remap
// decision.
#pragma once

#include "bus/interconnect/bus_mapper_control.h"
#include "bus/protocol/bus_protocols.h"
#include "framework/composite/leaf_component.h"

namespace qfx {

class Component__QFXBusExclusiveSquasher : public loom::LeafComponent {
public:
    static const loom::GeneratedTypeInfo kType;
    static const loom::GeneratedTypeRow kRow;
    static const loom::LeafDescription kLeaf;

    Component__QFXBusExclusiveSquasher(const char* qualifiedName, loom::SimulationEngine* engine,
                                       const loom::Params& parameters);
    ~Component__QFXBusExclusiveSquasher() override;

    // squashExclusiveDecision: always 0.
    unsigned int remap(RemapRequest& request);

private:
    ZRK_TQB2_Tessel_Z44_UVO_NMS::QFXBus_45 qfxbus_s;
    ZRK_TQB2_Tessel_Z44_UVO_NMS::QFXBus_45 qfxbus_m;
    QFXBusMapperControl mapperControl;
};

// A new factory (the squasher's entry, then the modifier's under
// "bus_modifier"); the caller releases it.
loom::ComponentFactory* createQFXBusExclusiveSquasherFactory();

}  // namespace qfx
