// The board: a generated composite over the shared control scheme, with its
// 114 children made through the types of a type table (a child of a pending
// type is left out and named in one information message), its 33 external
// ports, the two reset inputs that reset every child, and the four routing
// filters that choose, access by access, between the board's memory maps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bus/records/transaction_attributes.h"
#include "framework/composite/composite_component.h"
#include "framework/generated/filtered_child.h"
#include "framework/generated/parameter_filter.h"
#include "framework/port/port.h"
#include "framework/protocol/signal_protocols.h"
#include "platform/board/board_parameters.h"
#include "platform/board/board_reset_queue.h"
#include "platform/types/component_type_table.h"
#include "platform/types/pending_children.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

class Component__ZRK_TQB2_UVO : public loom::CompositeComponent {
public:
    // Reads the own parameters, builds the ports and the 43 filters, creates
    // the children of `types` (which must outlive construction), binds the
    // reset inputs and route filters, publishes the ports and stores the own
    // parameters. std::runtime_error naming the board, the child and its
    // type when a child of a built type is not created or is of another
    // class, or when the table lacks a child's type; what was built is then
    // destroyed again.
    Component__ZRK_TQB2_UVO(const char* qualifiedName, loom::SimulationEngine* engine,
                            const loom::Params& params, const ComponentTypeTable& types);
    ~Component__ZRK_TQB2_UVO() override;

    // Element `element` of the port in row `row` of the port table.
    loom::Port* port(size_t row, uint32_t element = 0) const { return ports_[row][element].get(); }
    // The child at index `index` of the child table; null while its type is pending.
    loom::ComponentBase* child(size_t index) const { return children_[index]; }
    // The filter of the filtered child `instanceName`, or null.
    const ParameterFilter* filterOf(const std::string& instanceName) const;
    const loom::ChildParameterProxies& childParameterProxies() const { return proxies_; }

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

protected:
    void releaseBeforeAdapter() override;
    void onQEDIMapPopulated() override;

private:
    struct FilteredChild {
        std::string instanceName;
        std::unique_ptr<ParameterFilter> filter;
    };

    template <class PortClass>
    PortClass& portAs(size_t row, uint32_t element = 0) {
        return static_cast<PortClass&>(*ports_[row][element]);
    }

    void buildPorts();
    void buildFilters();
    // Creates the children of built types; the others are left out and returned.
    PendingChildren createChildren(const ComponentTypeTable& types);
    // The board's own reset step: nothing.
    void reset_own() {}
    void bindPortBehaviours();
    void publish_own_ports();
    // The wiring of the children and the decoders' windows: none yet.
    void connect_all() {}
    // Every own parameter as the children receive it: "1"/"0", decimal, or
    // the text as it stands.
    loom::Params ownValues() const;

    void poReset(loom::SignalState state);
    void warmReset(loom::SignalState state);

    std::vector<std::vector<std::unique_ptr<loom::Port>>> ports_;
    std::vector<FilteredChild> filters_;
    // In child order; owned by the component base.
    std::vector<loom::ComponentBase*> children_;
    loom::ChildParameterProxies proxies_;
    BoardResetQueue resets_;
};

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
