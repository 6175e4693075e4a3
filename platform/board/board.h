// The board: a generated composite over the shared control scheme, with its
// 114 children made through the types of a type table, its 33 external
// ports, the two reset inputs that reset every child, the four routing
// filters that choose, access by access, between the board's memory maps,
// and the wiring of its children and decoder windows from its rows.
#pragma once

#include <cstdint>

#include "bus/records/transaction_attributes.h"
#include "framework/protocol/signal_protocols.h"
#include "platform/board/board_parameters.h"
#include "platform/board/board_reset_queue.h"
#include "platform/types/component_type_table.h"
#include "platform/types/typed_composite.h"
#include "platform/wiring/composite_wiring.h"
#include "platform/wiring/typed_wiring_host.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

class Component__ZRK_TQB2_UVO : public TypedComposite {
public:
    // Reads the own parameters, builds the ports and the 43 filters, creates
    // the children of `types` (which must outlive construction), binds the
    // reset inputs and route filters, publishes the ports and stores the own
    // parameters, then wires the children. std::runtime_error naming the board, the child and its
    // type when a child of a built type is not created or is of another
    // class, or when the table lacks a child's type; what was built is then
    // destroyed again.
    Component__ZRK_TQB2_UVO(const char* qualifiedName, loom::SimulationEngine* engine,
                            const loom::Params& params, const ComponentTypeTable& types);
    ~Component__ZRK_TQB2_UVO() override;

    // The wiring the constructor ran: its address-map control port and junctions.
    CompositeWiring& wiring() { return wiring_; }

    int32_t platformType() const { return static_cast<int32_t>(integerParameter(board::kPlatformTypeRow)); }
    uint32_t extraPsramSize() const {
        return static_cast<uint32_t>(integerParameter(board::kExtraPsramSizeRow));
    }

    // The route filters: the master port of the asking router for an access
    // to `page` (0xFFFFFFFF: no route), from the stored parameters.
    uint32_t filterPlatformType(const qfx::TransactionAttributes*, unsigned long page, bool);
    uint32_t filterExtraPsramTqb2(const qfx::TransactionAttributes*, unsigned long page, bool);
    uint32_t filterExtraPsramTarnss(const qfx::TransactionAttributes*, unsigned long page, bool);
    uint32_t filterTaviDualTimer(const qfx::TransactionAttributes*, unsigned long page, bool);

private:
    // The board's own reset step: nothing.
    void reset_own() {}
    void bindPortBehaviours();
    // The wiring of the children and the decoders' windows: every step.
    void connect_all() { wiring_.connectAll(); }

    void poReset(loom::SignalState state);
    void warmReset(loom::SignalState state);

    BoardResetQueue resets_;
    TypedWiringHost wiringHost_;
    CompositeWiring wiring_;
};

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
