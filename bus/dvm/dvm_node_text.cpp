// The printed forms of DVM nodes: arc ids, the loop report, the dump and
// the trace source that carries the nodes' trace texts.
#include <ostream>

#include "bus/dvm/dvm_node_simple.h"
#include "framework/trace/component_trace.h"

namespace DVM {

void printArcId(std::ostream& os, uint32_t arc) {
    // Replaces all format flags, not just the base, so an arc of 16 prints as "id:16" even on a
    // stream left in hex or with showpos.
    const std::ios::fmtflags flags = os.flags(std::ios::dec);
    const char fill = os.fill();
    // Clears a pending setw, which would otherwise pad the "id:" label.
    os.width(0);
    os << "id:" << arc;
    os.flags(flags);
    os.fill(fill);
}

void potential_infiniteness_exception::report(std::ostream& os) const {
    os << "Potential infinite loop involving nodes:-\n";
    // Runs in the order the unwinding sends added the nodes, innermost first, so a node passed
    // several times is listed several times. The address tells nodes of equal name apart.
    for (DVMNode* node : *this)
        os << "    " << static_cast<const void*>(node) << " : " << node->getName() << '\n';
}

}  // namespace DVM

namespace {

constexpr std::size_t kDvmNodeNameWidth = 40;

}  // namespace

void DVMNodeSimpleImpl::undired_base_stream_t::printRecords(std::ostream& os,
                                                            const std::string& indent) const {
    for (const record_t& record : *this) {
        const std::string& neighbour = record.node->getName();
        os << indent << "    ";
        // Right-aligns the name: one of 4 characters gets 36 spaces. The test keeps the unsigned
        // subtraction from wrapping; names of 40 characters or more print in full.
        if (neighbour.size() < kDvmNodeNameWidth)
            os << std::string(kDvmNodeNameWidth - neighbour.size(), ' ');
        // std::hex stays in force on a stream, so the base is set back at once.
        os << neighbour << " : 0x" << std::hex << record.portSet << std::dec << " : ";
        DVM::printArcId(os, record.arc);
        os << '\n';
    }
}

void DVMNodeSimpleImpl::dump(std::ostream& os, const std::string& indent) {
    os << indent << "DVMNode : " << name << '\n';
    os << indent << "    Upstream-nodes:-\n";
    upstreamNodes.printRecords(os, indent);
    os << indent << "    Downstream-nodes:-\n";
    downstreamNodes.printRecords(os, indent);
}

void DVMNodeSimple::trace_target_dvm_t::describeFields() {
    describeSource("DVM_Message", "DISPLAY DVM_msg (%{DVM_MESSAGE}).");
    describeField<0>("DVM_MESSAGE", TraceFieldDescription("The DVM Message."));
}

void DVMNodeSimple::registerTraceSource(loom::ComponentTrace* registry) {
    if (registry != nullptr) {
        trace.describeFields();
        registry->addEventSource(&trace);
    }
    // traceDvmNodeText tests this byte before it builds a text, so it is tied to the source even
    // without a registry.
    trace.addActivationFlag(&traceActive);
}

void DVMNodeSimple::traceMessage(const std::string& text) {
    if (!traceActive) return;
    // The field holds 1023 characters and the terminator.
    constexpr std::size_t kLongest = 1023;
    // The temporary from substr lives until the end of this full expression, so its pointer is
    // valid throughout fire. A text of 1500 characters goes out as its first 1023.
    trace.fire(text.size() <= kLongest ? text.c_str() : text.substr(0, kLongest).c_str());
}
