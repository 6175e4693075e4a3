// DVM nodes: the routing points of the network that carries DVM messages.
// A node learns its neighbours by handing a visitor to a bus port's DVM
// discovery behaviour; every node reached through that port registers with
// it. Upstream is towards the bus masters, downstream towards the slaves.
// Two node objects are the same node when their getIdentity results match.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "bus/dvm/dvm_fwd.h"
#include "bus/dvm/dvm_response.h"

namespace qfx {
class PortRef;
}  // namespace qfx

class DVMNode {
public:
    // The handle that binds the node's port `portIndex` to the node; made on
    // first use and owned by the node.
    virtual qfx::PortRef* getPortRef(uint32_t portIndex) = 0;
    // A visitor reached this node through the port the node numbers `arc`:
    // the node registers itself with it.
    virtual void registerWithDownstreamVisitor(DVM::DownstreamVisitor* visitor, uint32_t arc) = 0;
    virtual void registerWithUpstreamVisitor(DVM::UpstreamVisitor* visitor, uint32_t arc) = 0;
    virtual const std::string& getName() const = 0;
    virtual void reset() = 0;
    // The node and its neighbours, one line each, every line after `indent`.
    virtual void dump(std::ostream& os, const std::string& indent) = 0;
    // A neighbour below (FromDownstream) or above (FromUpstream) sends
    // `message`; `arc` is the id this node gave that neighbour's port.
    virtual DVM::error_response_t handleDVMMessageFromDownstream(DVMNode* sender, uint32_t arc,
                                                                 DVM::Message* message) = 0;
    virtual DVM::error_response_t handleDVMMessageFromUpstream(DVMNode* sender, uint32_t arc,
                                                               DVM::Message* message) = 0;
    // The node this object stands for.
    virtual DVMNode* getIdentity() { return this; }
    virtual ~DVMNode() = default;
};

namespace DVM {

// Records the nodes that register with it; valid only during the discovery
// call that handed it out.
class UpstreamVisitor {
public:
    virtual ~UpstreamVisitor() = default;
    virtual void visit(DVMNode* node, uint32_t arc) = 0;
    // The name of the node that owns the visitor.
    virtual const std::string& getName() const = 0;
};

class DownstreamVisitor {
public:
    virtual ~DownstreamVisitor() = default;
    virtual void visit(DVMNode* node, uint32_t arc) = 0;
    virtual const std::string& getName() const = 0;
};

// Thrown when discovery steps or sends nest too deeply; carries the nodes it
// passed, innermost first. A node that catches it appends itself and
// rethrows, unless it is the outermost, which reports it.
class potential_infiniteness_exception : public std::vector<DVMNode*> {
public:
    // "Potential infinite loop involving nodes:-" and one line per node.
    void report(std::ostream& os) const;
};

// "id:" and the arc in unsigned decimal; the stream's format and fill are
// restored afterwards.
void printArcId(std::ostream& os, uint32_t arc);

}  // namespace DVM

namespace qfx {

// One port of a node, as the port's discovery behaviours reach it: a
// component binds "discoverDownstreamChildDVMNodes" or
// "discoverUpstreamParentDVMNodes" of the port to the matching forwarder.
class PortRef {
public:
    PortRef(DVMNode* node, uint32_t index) : node_(node), index_(index) {}

    uint32_t getIndex() const { return index_; }
    void discoverDownstreamChildDVMNodes(DVM::DownstreamVisitor* visitor) {
        node_->registerWithDownstreamVisitor(visitor, index_);
    }
    void discoverUpstreamParentDVMNodes(DVM::UpstreamVisitor* visitor) {
        node_->registerWithUpstreamVisitor(visitor, index_);
    }

private:
    DVMNode* node_;
    uint32_t index_;
};

// The handle of the node's port `portIndex`, for the bus mappers.
inline PortRef* bindMapperPort(DVMNode& node, uint32_t portIndex) {
    return node.getPortRef(portIndex);
}

}  // namespace qfx
