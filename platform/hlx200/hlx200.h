// The HLX-200 processor subsystem: a generated composite over the shared
// control scheme, with its 64 children made through the types of a type
// table, its 406 external ports, the reset inputs that drive the reset
// outputs and pulses, the two routing filters that its memory switches ask,
// and the wiring of its children and decoder windows from its rows.
#pragma once

#include <cstddef>
#include <cstdint>

#include "bus/records/transaction_attributes.h"
#include "framework/port/port.h"
#include "framework/protocol/signal_protocols.h"
#include "platform/hlx200/hlx200_parameters.h"
#include "platform/types/component_type_table.h"
#include "platform/types/typed_composite.h"
#include "platform/wiring/composite_wiring.h"
#include "platform/wiring/typed_wiring_host.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

class Component__HLX200 : public TypedComposite {
public:
    // Reads the own parameters, builds the ports and the 39 filters, creates
    // the children of `types` (which must outlive construction), installs the
    // port behaviours, publishes the ports and stores the own parameters.
    // std::runtime_error when a child of a built type is not created or the
    // table lacks a child's type.
    Component__HLX200(const char* qualifiedName, loom::SimulationEngine* engine, const loom::Params& params,
                      const ComponentTypeTable& types);
    ~Component__HLX200() override;

    // The wiring the constructor ran: its address-map control port and junctions.
    CompositeWiring& wiring() { return wiring_; }

    uint32_t platformType() const {
        return static_cast<uint32_t>(integerParameter(hlx200::kPlatformTypeRow));
    }

    // The answers of "filter_platform_type_full_hlx200_only" and
    // "filter_gorsel_tcm": 0 routes to the switch's first master port,
    // 0xFFFFFFFF is no route. The arguments are not used.
    uint32_t filterFullHlx200Only(const qfx::TransactionAttributes*, unsigned long, bool);
    uint32_t filterGorselTcm(const qfx::TransactionAttributes*, unsigned long, bool);

private:
    void bindPortBehaviours();
    // The wiring of the children and the decoders' windows: every step.
    void connect_all() { wiring_.connectAll(); }
    void poReset(loom::SignalState state);
    void warmReset(loom::SignalState state);
    // Sends `state` on the plain output, then for state 0 a pulse (0, then
    // 1) on each element of the pulsed output; unbound outputs are skipped.
    void driveReset(loom::SignalState state, size_t outRow, size_t pulsedRow);

    TypedWiringHost wiringHost_;
    CompositeWiring wiring_;
};

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
