// The platform's top component: a generated composite over the shared
// control scheme with its eight children made through the types of a type
// table (the bus decoder in front of cpu0, the two processors, the board,
// the attribution unit and the clock tree), its two own parameters, and the
// wiring of its children and of the decoder's windows from its rows. It has
// no ports of its own beyond the control and debug-protocol ports.
#pragma once

#include <cstdint>
#include <string>

#include "platform/board/board.h"
#include "platform/top/top_parameters.h"
#include "platform/types/component_type_table.h"
#include "platform/types/typed_composite.h"
#include "platform/wiring/composite_wiring.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

class Component__ZRK_TQB2_Tessel_Z44_UVO : public TypedComposite, private WiringHost {
public:
    // Reads the own parameters, builds the six filters, creates the children
    // of `types` (which must outlive construction) with the values the top
    // passes, wires them and stores the own parameters. std::runtime_error
    // naming the top, the child and its type (with the factory's reason when
    // it gave one) when a child is not created or is of another class, or
    // when the table lacks a child's type; what was built is then destroyed
    // again.
    Component__ZRK_TQB2_Tessel_Z44_UVO(const char* qualifiedName, loom::SimulationEngine* engine,
                                       const loom::Params& params, const ComponentTypeTable& types);
    ~Component__ZRK_TQB2_Tessel_Z44_UVO() override;

    bool nscCfg0() const { return integerParameter(top::kNscCfg0Row) != 0; }
    bool nscCfg1() const { return integerParameter(top::kNscCfg1Row) != 0; }

    // The id of the own parameter named exactly `name`; 0xFFFFFFFF for the
    // empty name, 0 for any other.
    uint32_t parameter_id_from_name(const std::string& name) const { return parameter_name_to_id_func(name); }

    // The board; null when the type table's board type makes a component of
    // another class.
    Component__ZRK_TQB2_UVO* board() const;
    // The wiring the constructor ran: its address-map control port and junctions.
    CompositeWiring& wiring() { return wiring_; }

private:
    // Every connection step of the top's rows, in order.
    void connectChildren() { wiring_.connectAll(); }
    loom::Port* ownPort(uint32_t row, uint32_t element) override;
    loom::ComponentBase* wiredChild(const char* instance) override;

    CompositeWiring wiring_;
};

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
