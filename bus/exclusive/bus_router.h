// The bus router ("QFXBusRouter"), a generated leaf: one incoming bus port,
// 64 outgoing ones, and a "control" port whose "filter" behaviour picks the
// outgoing port of each new route from the transaction's attributes, its
// 4 KiB page and its direction. A bus mapper child "mapper" does the
// routing; the router supplies its remap decision. An outgoing port is made,
// and bound to the mapper's port of its index, when first asked for.
#pragma once

#include <cstdint>

#include "bus/interconnect/bus_mapper_control.h"
#include "bus/protocol/bus_protocols.h"
#include "bus/protocol/lazy_port_array.h"
#include "framework/composite/leaf_component.h"

namespace qfx {

class Component__QFXBusRouter : public loom::LeafComponent {
public:
    static constexpr uint32_t kMasterPortCount = 64;
    static const loom::GeneratedTypeInfo kType;
    static const loom::GeneratedTypeRow kRow;
    static const loom::LeafDescription kLeaf;

    Component__QFXBusRouter(const char* qualifiedName, loom::SimulationEngine* engine,
                            const loom::Params& parameters);
    ~Component__QFXBusRouter() override;

    // The mapper's question: asks "filter" with the request's attributes,
    // page and direction and answers its port unchanged; the route may carry
    // grants of both directions.
    unsigned int remap(RemapRequest& request);

    // Answers the outgoing ports first, making the one asked for.
    loom::Port* lookupPort(const std::string& name) override;

private:
    ZRK_TQB2_Tessel_Z44_UVO_NMS::QFXBus_45 qfxbus_s;
    ZRK_TQB2_Tessel_Z44_UVO_NMS::QFXBusRouterControl_45 control;
    QFXBusMapperControl mapperControl;
    loom::ComponentBase* mapper;
    LazyPortArray<ZRK_TQB2_Tessel_Z44_UVO_NMS::QFXBus_45, loom::LeafComponent> qfxbus_m;
};

// A new factory (the router's entry, then the mapper's under "mapper"); the
// caller releases it.
loom::ComponentFactory* createQFXBusRouterFactory();

}  // namespace qfx
