// The ready-made DVM node: neighbour records per direction, discovery
// contexts, forwarding by port set or port id, the loop guard, the dump and
// the trace source "DVM_Message".
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bus/dvm/dvm_node.h"
#include "framework/trace/trace_source.h"

namespace loom {
class ComponentTrace;
}  // namespace loom

class DVMNodeSimple : public DVMNode {
public:
    // One text field "DVM_MESSAGE" of at most 1023 characters.
    class trace_target_dvm_t : public trace_source_t<void(trace_fixed_length_string<1024u>)> {
    public:
        // Names and describes the source where still empty, adds the field.
        void describeFields() override;
    };

    explicit DVMNodeSimple(const std::string& name) : name(name) {}

    const std::string& getName() const override { return name; }

    // With `trace` the source is described and added to it; in every case
    // the trace-active byte follows the source's activation.
    void registerTraceSource(loom::ComponentTrace* trace);
    // Emits `text` (cut to 1023 characters) while the trace is active.
    void traceMessage(const std::string& text);

    uint32_t sendMask = ~0u;  // port-set bits that own sends select
    trace_target_dvm_t trace;
    uint8_t traceActive = 0;
    std::string name;
};

class DVMNodeSimpleImpl : public DVMNodeSimple {
public:
    enum dir_t { upstream = 0, downstream = 1 };

    // One neighbour.
    struct record_t {
        DVMNode* node;     // not owned
        uint32_t portSet;  // own ports through which the neighbour was found
        uint32_t arc;      // the id the neighbour gave; handed back with every message
        uint32_t portId;   // own port through which it was found first
    };

    // Which records a send reaches: with `portIds`, those whose port id is set
    // in it (ids beyond its length are not); else those whose port set meets
    // `mask`.
    struct Selection {
        uint32_t mask = 0;
        const std::vector<bool>* portIds = nullptr;
        bool selects(const record_t& record) const;
    };

    // The neighbours of one direction, in order of discovery, with the state
    // of discovery steps and sends on them.
    class undired_base_stream_t : public std::vector<record_t> {
    public:
        explicit undired_base_stream_t(DVMNodeSimple* node) : owner(node), traceOwner(node) {}

        // Merges the port set of the current context into the record of the
        // same node identity and arc, or appends a record.
        void addRecord(DVMNode* node, uint32_t arc);
        const record_t* findRecord(DVMNode* node, uint32_t arc) const;
        // Throws potential_infiniteness_exception (empty) beyond the limit,
        // the pair staying pushed.
        void pushContext(uint32_t portSet, uint32_t portId);
        // True while contexts remain open.
        bool popContext();
        bool noContext() const { return contexts.empty(); }
        void setOwner(DVMNode* node) { owner = node; }
        // The owner's name, or the placeholder without owner.
        const std::string& streamName() const;
        // Entry p set for every record of port id p; length the largest + 1.
        std::vector<bool> portMask() const;
        void printRecords(std::ostream& os, const std::string& indent) const;

        std::vector<std::pair<uint32_t, uint32_t>> contexts;  // (port set, port id)
        uint32_t contextLimit = 10;
        std::string placeholderName = "<unknown-parent-node>";
        DVMNode* owner;
        uint32_t sendDepth = 0;
        uint32_t sendDepthLimit = 128;
        DVMNodeSimple* traceOwner;
    };

    // Sending on one direction: the upstream stream calls its neighbours'
    // handleDVMMessageFromDownstream, the downstream one FromUpstream.
    template <dir_t Dir>
    class base_stream_t : public undired_base_stream_t {
    public:
        using undired_base_stream_t::undired_base_stream_t;
        // Results combine, the larger wins; a loop is reported by the
        // outermost send, which returns what it combined so far.
        DVM::error_response_t send(DVM::Message* message, const Selection& selection, DVMNode* excluded);
    };

    class upstream_t : public DVM::UpstreamVisitor, public base_stream_t<upstream> {
    public:
        using base_stream_t<upstream>::base_stream_t;
        void visit(DVMNode* node, uint32_t arc) override;
        const std::string& getName() const override { return streamName(); }
    };

    class downstream_t : public DVM::DownstreamVisitor, public base_stream_t<downstream> {
    public:
        using base_stream_t<downstream>::base_stream_t;
        void visit(DVMNode* node, uint32_t arc) override;
        const std::string& getName() const override { return streamName(); }
    };

    explicit DVMNodeSimpleImpl(const std::string& name);
    ~DVMNodeSimpleImpl() override;

    qfx::PortRef* getPortRef(uint32_t portIndex) override;
    void registerWithDownstreamVisitor(DVM::DownstreamVisitor* visitor, uint32_t arc) override;
    void registerWithUpstreamVisitor(DVM::UpstreamVisitor* visitor, uint32_t arc) override;
    void reset() override;
    void dump(std::ostream& os, const std::string& indent) override;
    DVM::error_response_t handleDVMMessageFromDownstream(DVMNode* sender, uint32_t arc,
                                                         DVM::Message* message) override;
    DVM::error_response_t handleDVMMessageFromUpstream(DVMNode* sender, uint32_t arc,
                                                       DVM::Message* message) override;

    virtual void setName(const std::string& newName);
    // Local handling of a received message, before it is passed on.
    virtual DVM::error_response_t processDVMMessage(DVMNode* sender, uint32_t arc, DVM::Message* message);
    virtual std::vector<bool> getPortMask(bool upstreamNeighbours);
    virtual DVM::error_response_t broadcastDVMMessage(DVM::Message* message, DVMNode* excluded);
    // Open a discovery step for the ports `portSet`; the visitor to hand to
    // the port's discovery behaviour.
    virtual DVM::DownstreamVisitor* pushDownstreamContext(uint32_t portSet, uint32_t portId);
    virtual DVM::UpstreamVisitor* pushUpstreamContext(uint32_t portSet, uint32_t portId);
    // Close a step; true while steps remain open.
    virtual bool popDownstreamContext();
    virtual bool popUpstreamContext();
    virtual DVM::error_response_t sendDVMMessageUpstream(DVM::Message* message, std::vector<bool> portIds,
                                                         DVMNode* excluded);
    virtual DVM::error_response_t sendDVMMessageDownstream(DVM::Message* message, std::vector<bool> portIds,
                                                           DVMNode* excluded);

    upstream_t upstreamNodes;
    downstream_t downstreamNodes;
    std::vector<std::unique_ptr<qfx::PortRef>> portRefs;
};
