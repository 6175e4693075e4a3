// Carries out a composite's wiring rows (wiring_rows.h) in number order:
// links through the ports' connect operation, windows through the
// composite's unpublished address-map control port. Before the first row
// runs, every signal input that rows bind to more than one distinct driver
// gets a wired-OR junction of the composite in front of it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "framework/component/component_base.h"
#include "framework/protocol/control_protocols.h"
#include "platform/wiring/signal_junction.h"
#include "platform/wiring/wiring_rows.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

// What the wiring asks of its composite.
class WiringHost {
public:
    virtual ~WiringHost() = default;
    // Element `element` (0 for a single port) of the port in row `row` of
    // the composite's own port table.
    virtual loom::Port* ownPort(uint32_t row, uint32_t element) = 0;
    // The child named `instance`. A name the composite has no child of is a
    // fault of its table: std::logic_error.
    virtual loom::ComponentBase* wiredChild(const char* instance) = 0;
};

class CompositeWiring {
public:
    // `composite` owns the address-map control port once a window is
    // declared; `host` and the rows of `table` outlive this object.
    CompositeWiring(loom::ComponentBase& composite, WiringHost& host, const WiringTable& table);
    ~CompositeWiring();
    CompositeWiring(const CompositeWiring&) = delete;
    CompositeWiring& operator=(const CompositeWiring&) = delete;

    // Every step once, in ascending order.
    void connectAll();
    // The rows of step `number`; std::out_of_range when the table has none.
    void runStep(uint32_t number);

    // Unpublished; named "tmp_addressmap_control" just before the first
    // window and bound only while a window is declared.
    Builtin__AddressablePortProtocol_45& addressMapControl() { return addressMapControl_; }

    // The junction in front of a child's port (element kWholePort for a
    // single port) or, with a null instance, of an own port; null when none.
    const SignalJunction* junctionBefore(const char* instance, const char* port,
                                         int32_t element = kWholePort) const;
    size_t junctionCount() const { return junctions_.size(); }

private:
    // (instance, empty for an own port; port; element), viewing the texts of
    // the table's rows.
    using EndKey = std::tuple<std::string_view, std::string_view, int32_t>;
    // A run of a link row whose To end has a junction: the junction's input
    // the run binds to instead.
    struct JunctionInput {
        uint32_t row;  // the row's index in the table
        uint32_t run;
        loom::Port* input;
    };

    static EndKey keyOf(const WiringEnd& end, uint32_t run);
    // The junctions and their inputs, made when the first row is about to run.
    void prepareJunctions();
    // The junction input of run `run` of `row`, or null when its To end has
    // no junction.
    loom::Port* junctionInputOf(const WiringRow& row, uint32_t run) const;
    void runRow(const WiringRow& row);
    void runLink(const WiringRow& row, uint32_t run);
    void runWindow(const WiringRow& row);
    // findPort / findPortIndexed of a child (with their report), or the own port.
    loom::Port* portOf(const WiringEnd& end, uint32_t run);
    // The same without a report; null when the child does not publish it.
    loom::Port* quietPortOf(const WiringEnd& end, uint32_t run);

    loom::ComponentBase& composite_;
    WiringHost& host_;
    const WiringTable table_;
    Builtin__AddressablePortProtocol_45 addressMapControl_;
    bool prepared_ = false;
    bool controlNamed_ = false;
    std::map<EndKey, std::unique_ptr<SignalJunction>> junctions_;
    // In the order of the rows and their runs.
    std::vector<JunctionInput> junctionInputs_;
};

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
