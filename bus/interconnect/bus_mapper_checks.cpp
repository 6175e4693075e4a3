// The bus mapper's diagnostics: the check of its DVM handling bindings at
// every discovery run, the state dump and its two trace sources.
#include <iomanip>
#include <iostream>
#include <string>

#include "bus/interconnect/bus_mapper_core.h"
#include "framework/component/message_severity.h"
#include "framework/trace/component_trace.h"

namespace qfx {

namespace {

// The printed form of a handling code: codes 0 to 3, then any other.
struct SettingTexts {
    const char* byCode[4];
    const char* other;

    // Both bounds are tested before the array is indexed, so a code outside 0 to 3 gives the
    // fallback text instead of a read past the table: 2 gives byCode[2], while -1 and 4 give
    // other.
    const char* of(int32_t code) const { return code >= 0 && code < 4 ? byCode[code] : other; }
};

// A text's position is its MapperHandling value, so the order must follow that enum; code 0, an
// unrecognised parameter text, prints as "error".
constexpr SettingTexts kDVMSettingTexts{{"error", "forward", "terminate", "handle"}, "error"};
constexpr SettingTexts kSnoopSettingTexts{{"error", "forward", "terminate", "handle"}, "ERROR"};
// MapperBusMapChangeHandling ends at 2, so slot 3 holds the same text as the fallback.
constexpr SettingTexts kBusMapChangeSettingTexts{{"error", "forward", "use_remapdecisiongroup", "ERROR"},
                                                 "ERROR"};

const char kUnboundFromDownstream[] =
    "The parameter handling_of_dvm_messages_from_downstream is set to pass\n"
    "DVM messages from downstream to the control port's method named:-\n"
    "      handleUpstreamDVMMessageFromDownstream\n"
    "however, the method is not bound!\n";
const char kUnboundFromUpstream[] =
    "The parameter handling_of_dvm_messages_from_upstream is set to pass\n"
    "DVM messages from upstream to the control port's method named:-\n"
    "      handleDownstreamDVMMessageFromUpstream\n"
    "however, the method is not bound!\n";

}  // namespace

// Only the "handle" mode needs a method of the owner, so the other modes pass with nothing bound.
// Both directions are tested before anything is reported, so one message can name two missing
// methods.
void BusMapperCore::checkDVMHandlingBindings() {
    auto& c = control.connector;
    std::string explanation;
    if (dvm_from_downstream == kHandlingHandle && c.handleUpstreamDVMMessageFromDownstream.isUnbound())
        explanation += kUnboundFromDownstream;
    if (dvm_from_upstream == kHandlingHandle && c.handleDownstreamDVMMessageFromUpstream.isUnbound())
        explanation += kUnboundFromUpstream;
    if (explanation.empty()) return;
    const std::string heading =
        getHierarchicalName() + ": *** ERROR detected on what is bound to the control port.\n";
    // std::endl flushes, so the text is on the error stream before the fatal message is sent.
    std::cerr << heading << explanation << "\n"
              << "Only option is to exit (ungracefully)!" << std::endl;
    // The controller ends the run on a fatal message, through its own
    // shutdown.
    sendMessage(heading + explanation, loom::kSeverityFatal);
}

void BusMapperCore::printDVMNodes(std::ostream& os, const std::string& indent) {
    auto& c = control.connector;
    os << getHierarchicalName() << ": dvm_from_upstream:" << kDVMSettingTexts.of(dvm_from_upstream)
       << " dvm_from_downstream:" << kDVMSettingTexts.of(dvm_from_downstream)
       << " upstream_snoop_handling:" << kSnoopSettingTexts.of(upstream_snoop_handling)
       << " upstream_busmapchanged_handling:"
       << kBusMapChangeSettingTexts.of(upstream_busmapchanged_handling);
    // The two "implemented" notes depend on the bindings alone, so they can appear in any handling
    // mode.
    if (!c.handleUpstreamDVMMessageFromDownstream.isUnbound()) os << " handleUpstreamDVMMessage:implemented";
    if (!c.handleDownstreamDVMMessageFromUpstream.isUnbound())
        os << " handleDownstreamDVMMessage:implemented";
    os << "\n";
    const std::string nodeIndent = indent + "    ";
    os << indent << "Upstream nodes:-\n";
    upstream_dvm_nodes.printNodes(os, nodeIndent);
    os << "\n" << indent << "Downstream nodes:-\n";
    downstream_dvm_nodes.printNodes(os, nodeIndent);
}

// The "uninitialised" line does not end the dump: records that are already in the collection are
// still listed after it.
void BusMapperCore::dvm_node_collection_t::printNodes(std::ostream& os, const std::string& indent) const {
    if (!initialised) os << indent << "uninitialised\n";
    for (const DVMNodeRecord& record : records) {
        // std::setw holds for the next output only, so each column sets its own width; port 7 is
        // padded to three characters.
        os << indent << "port:" << std::setw(3) << record.port << " ";
        DVM::printArcId(os, record.id);
        os << " arc:" << std::setw(12) << static_cast<const void*>(record.node->getIdentity())
           << " name:" << record.node->getName() << "\n";
    }
}

// The template index is the position of the bool in the event's signature, so this order must
// match the arguments the event is fired with: intermediary, interconnect, slave.
void BusMapperCore::bus_deadlock_trace_t::describeFields() {
    describeSource("ArchMsg.Warning.BusDeadlockDetected", "A potential bus deadlock has been detected");
    describeField<0>("INTERMEDIARY_RESET", TraceFieldDescription("Bus mapper intermediary reset"));
    describeField<1>("INTERCONNECT_RESET", TraceFieldDescription("Downstream bus interconnect reset"));
    describeField<2>("SLAVE_RESET", TraceFieldDescription("Downstream bus slave reset"));
}

// The event carries no arguments, so there is a source to describe but no field.
void BusMapperCore::bus_active_during_reset_t::describeFields() {
    describeSource("ArchMsg.Error.BusActiveDuringReset",
                   "Transactions recieved at the bus slave port whilst reset was asserted");
}

// Needs debug_interface to be set, which construct tests before the call. The registry is given
// the addresses of two members of the mapper, and each source is described before it is added.
void BusMapperCore::registerTraceSources() {
    loom::ComponentTrace& registry = debug_interface->traceRegistry();
    bus_deadlock_trace.describeFields();
    registry.addEventSource(&bus_deadlock_trace);
    bus_active_during_reset.describeFields();
    registry.addEventSource(&bus_active_during_reset);
}

}  // namespace qfx
