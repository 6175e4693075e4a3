/*
 * Keeps a node's neighbours in two record lists, one per direction, and forwards DVM messages
 * along them. Discovery fills the lists: a push opens a context and returns the stream as visitor,
 * a neighbour calls visit on it, addRecord files that neighbour under the innermost context, and a
 * pop closes the step. Received messages and the node's own ones both end in send, which selects
 * records by port-set mask or by port id and combines the answers. Sends can nest through other
 * nodes back into the same stream, so each stream counts its depth, and an exception collects the
 * nodes of a loop while it unwinds.
 */
#include "bus/dvm/dvm_node_simple.h"

#include <algorithm>
#include <iostream>
#include <sstream>
#include <stdexcept>

namespace {

// Prints an arc id inside a trace text.
struct DvmNodeArcText {
    uint32_t arc;
};

std::ostream& operator<<(std::ostream& os, DvmNodeArcText id) {
    DVM::printArcId(os, id.arc);
    return os;
}

// Emits the concatenated pieces on `node`'s trace source; builds nothing
// while the source has no consumer.
template <typename... Pieces>
void traceDvmNodeText(DVMNodeSimple& node, const Pieces&... pieces) {
    if (!node.traceActive) return;
    std::ostringstream text;
    (text << ... << pieces);
    node.traceMessage(text.str());
}

// Compares identities rather than pointers, so two DVMNode objects that give the same identity
// count as one neighbour.
bool sameDvmNode(DVMNode* first, DVMNode* second) {
    return first->getIdentity() == second->getIdentity();
}

// Matches the record of `node`'s identity under `arc`.
auto dvmRecordOf(DVMNode* node, uint32_t arc) {
    // Both values are captured by copy because the predicate is used after this function has
    // returned.
    return [node, arc](const DVMNodeSimpleImpl::record_t& record) {
        return record.arc == arc && sameDvmNode(record.node, node);
    };
}

}  // namespace

// --- streams ---------------------------------------------------------------

bool DVMNodeSimpleImpl::Selection::selects(const record_t& record) const {
    // The length test must come first, as indexing a vector<bool> is unchecked. With port ids
    // {false, true}, a record of port 1 is selected and one of port 2 is not; the mask plays no
    // part.
    if (portIds != nullptr) return record.portId < portIds->size() && (*portIds)[record.portId];
    // One shared bit is enough: mask 0x6 meets port set 0x2. A record whose port set is 0 is never
    // selected this way, not even by ~0u.
    return (record.portSet & mask) != 0;
}

void DVMNodeSimpleImpl::undired_base_stream_t::addRecord(DVMNode* node, uint32_t arc) {
    // Without an open context there is no port to file the neighbour under, and back() on an empty
    // vector is undefined.
    if (contexts.empty()) throw std::logic_error("DVM visitor used outside a discovery step");
    const auto [portSet, portId] = contexts.back();
    // The arc is part of the key, so one node found under two arcs gets two records and is sent a
    // message once for each.
    const auto found = std::find_if(begin(), end(), dvmRecordOf(node, arc));
    // A neighbour found with port set 0x1 and id 0, then again with 0x4 and id 2, ends as one
    // record with port set 0x5 and id 0.
    if (found != end())
        found->portSet |= portSet;
    else
        push_back({node, portSet, arc, portId});
}

const DVMNodeSimpleImpl::record_t* DVMNodeSimpleImpl::undired_base_stream_t::findRecord(DVMNode* node,
                                                                                        uint32_t arc) const {
    const auto found = std::find_if(begin(), end(), dvmRecordOf(node, arc));
    // The pointer leads into the vector, so it holds only until a later addRecord makes the list
    // reallocate.
    return found != end() ? &*found : nullptr;
}

void DVMNodeSimpleImpl::undired_base_stream_t::pushContext(uint32_t portSet, uint32_t portId) {
    // Stored before the check: with a limit of 10 the eleventh open context throws, and a pop for
    // it is still due.
    contexts.emplace_back(portSet, portId);
    if (contexts.size() > contextLimit) throw DVM::potential_infiniteness_exception();
}

bool DVMNodeSimpleImpl::undired_base_stream_t::popContext() {
    // Needs an open context, since pop_back on an empty vector is undefined; pair each push with
    // exactly one pop.
    contexts.pop_back();
    return !contexts.empty();
}

const std::string& DVMNodeSimpleImpl::undired_base_stream_t::streamName() const {
    return owner != nullptr ? owner->getName() : placeholderName;
}

std::vector<bool> DVMNodeSimpleImpl::undired_base_stream_t::portMask() const {
    std::vector<bool> mask;
    for (const record_t& record : *this) {
        // Grows the mask only as far as needed: records of ports 0 and 3 give {true, false, false,
        // true}, and no records give an empty mask.
        if (mask.size() <= record.portId) mask.resize(record.portId + 1u, false);
        mask[record.portId] = true;
    }
    return mask;
}

template <DVMNodeSimpleImpl::dir_t Dir>
DVM::error_response_t DVMNodeSimpleImpl::base_stream_t<Dir>::send(DVM::Message* message,
                                                                  const Selection& selection,
                                                                  DVMNode* excluded) {
    // Upstream neighbours hear from a node below them, and the other way round.
    constexpr const char* kSenderSide = Dir == upstream ? "downstream" : "upstream";
    // A send that selects no record returns this value.
    DVM::error_response_t result = DVM::RESPONSE_OK;
    try {
        // The count rises inside the try, so the handlers below also undo it for a throw made
        // here. With a limit of 128, the 128th nested send on this stream throws before it reaches
        // a neighbour.
        if (++sendDepth == sendDepthLimit) throw DVM::potential_infiniteness_exception();
        // By index: a neighbour may reach this stream again while it runs.
        for (std::size_t i = 0; i < this->size(); ++i) {
            // Copied, because a record added during the call may reallocate the list and leave a
            // reference dangling.
            const record_t record = (*this)[i];
            // Matches by identity alone, so all records of the excluded node are skipped, whatever
            // their arcs.
            if (excluded != nullptr && sameDvmNode(excluded, record.node)) continue;
            if (!selection.selects(record)) continue;
            traceDvmNodeText(*traceOwner, record.node->getName(), ": Handling DVM message from ", kSenderSide,
                             " node ", streamName());
            // The stream's owner goes out as the sender; a node that receives the message from
            // upstream uses it as the one to exclude when passing the message on.
            const DVM::error_response_t answer =
                Dir == upstream ? record.node->handleDVMMessageFromDownstream(owner, record.arc, message)
                                : record.node->handleDVMMessageFromUpstream(owner, record.arc, message);
            // An error does not end the loop, so the remaining neighbours still get the message.
            result = DVM::combineResponses(result, answer);
        }
    } catch (DVM::potential_infiniteness_exception& loop) {
        // Each unwinding send adds its owner, innermost first. Catching by reference lets the
        // rethrow carry the same growing list. The first stream whose depth falls back to zero
        // reports it and ends the unwinding.
        loop.push_back(owner);
        if (--sendDepth > 0) throw;
        loop.report(std::cerr);
        return result;
    } catch (...) {
        // Without this, a foreign exception would leave the depth raised and later sends would hit
        // the limit too early.
        --sendDepth;
        throw;
    }
    --sendDepth;
    return result;
}

// The body of send is visible only here, so other source files that call it link against these two
// instantiations.
template class DVMNodeSimpleImpl::base_stream_t<DVMNodeSimpleImpl::upstream>;
template class DVMNodeSimpleImpl::base_stream_t<DVMNodeSimpleImpl::downstream>;

void DVMNodeSimpleImpl::upstream_t::visit(DVMNode* node, uint32_t arc) {
    // Goes to the trace source of the node given at construction, while the printed name follows
    // setOwner. The text also appears when addRecord merely merges into an existing record.
    traceDvmNodeText(*traceOwner, streamName(), ": discovered an upstream node ", node->getName(),
                     " received via a DVM::UpstreamVisitor with ", DvmNodeArcText{arc});
    addRecord(node, arc);
}

void DVMNodeSimpleImpl::downstream_t::visit(DVMNode* node, uint32_t arc) {
    traceDvmNodeText(*traceOwner, streamName(), ": discovered a downstream node ", node->getName(),
                     " received via a DVM::UpstreamVisitor with ", DvmNodeArcText{arc});
    addRecord(node, arc);
}

// --- the node --------------------------------------------------------------

DVMNodeSimpleImpl::DVMNodeSimpleImpl(const std::string& name)
    : DVMNodeSimple(name), upstreamNodes(this), downstreamNodes(this) {}

DVMNodeSimpleImpl::~DVMNodeSimpleImpl() = default;

// Creates the reference on first request and returns the same one afterwards. The pointers stay
// valid while the vector grows, because it holds unique_ptrs and not the objects.
qfx::PortRef* DVMNodeSimpleImpl::getPortRef(uint32_t portIndex) {
    for (const auto& ref : portRefs)
        if (ref->getIndex() == portIndex) return ref.get();
    portRefs.push_back(std::make_unique<qfx::PortRef>(this, portIndex));
    return portRefs.back().get();
}

void DVMNodeSimpleImpl::registerWithDownstreamVisitor(DVM::DownstreamVisitor* visitor, uint32_t arc) {
    traceDvmNodeText(*this, name, ": Registering with DVM::DownstreamVisitor with ", DvmNodeArcText{arc},
                     " from DVM node ", visitor->getName());
    // Answers the visitor with this node itself; when the visitor is another node's stream, this
    // call makes the record there, and the arc comes back with each message.
    visitor->visit(this, arc);
}

void DVMNodeSimpleImpl::registerWithUpstreamVisitor(DVM::UpstreamVisitor* visitor, uint32_t arc) {
    traceDvmNodeText(*this, name, ": Registering with DVM::UpstreamVisitor with ", DvmNodeArcText{arc},
                     " from DVM node ", visitor->getName());
    visitor->visit(this, arc);
}

// Neighbour records and open contexts survive a reset.
void DVMNodeSimpleImpl::reset() {
    traceDvmNodeText(*this, name, ": DVM node reset triggered");
}

// Handles the message locally, then passes it upstream only. The local result does not stop the
// forwarding, it only enters the combined answer.
DVM::error_response_t DVMNodeSimpleImpl::handleDVMMessageFromDownstream(DVMNode* sender, uint32_t arc,
                                                                        DVM::Message* message) {
    traceDvmNodeText(*this, name, ": Handling DVM message from downstream node ", sender->getName());
    const DVM::error_response_t processed = processDVMMessage(sender, arc, message);
    return DVM::combineResponses(processed, upstreamNodes.send(message, Selection{sendMask}, nullptr));
}

// Passes the message on in both directions but leaves the sender out of both, so it does not go
// straight back.
DVM::error_response_t DVMNodeSimpleImpl::handleDVMMessageFromUpstream(DVMNode* sender, uint32_t arc,
                                                                      DVM::Message* message) {
    traceDvmNodeText(*this, name, ": Handling DVM message from upstream node ", sender->getName());
    const DVM::error_response_t processed = processDVMMessage(sender, arc, message);
    // Held in a variable to fix the order: as two arguments of one call, the upstream and
    // downstream sends could run in either order.
    const DVM::error_response_t up = upstreamNodes.send(message, Selection{sendMask}, sender);
    return DVM::combineResponses(
        processed, DVM::combineResponses(up, downstreamNodes.send(message, Selection{sendMask}, sender)));
}

void DVMNodeSimpleImpl::setName(const std::string& newName) {
    // The streams ask their owner for its name at each use, so later traces show the new one.
    name = newName;
}

DVM::error_response_t DVMNodeSimpleImpl::processDVMMessage(DVMNode*, uint32_t, DVM::Message*) {
    // OK is the smallest response, so this default leaves the combined result to the neighbours.
    return DVM::RESPONSE_OK;
}

std::vector<bool> DVMNodeSimpleImpl::getPortMask(bool upstreamNeighbours) {
    return upstreamNeighbours ? upstreamNodes.portMask() : downstreamNodes.portMask();
}

DVM::error_response_t DVMNodeSimpleImpl::broadcastDVMMessage(DVM::Message* message, DVMNode* excluded) {
    traceDvmNodeText(*this, name, ":  Sending a DVM message");
    const DVM::error_response_t up = upstreamNodes.send(message, Selection{sendMask}, excluded);
    return DVM::combineResponses(up, downstreamNodes.send(message, Selection{sendMask}, excluded));
}

// The returned visitor is the stream itself. Contexts are kept per direction, so this one must be
// closed with popDownstreamContext.
DVM::DownstreamVisitor* DVMNodeSimpleImpl::pushDownstreamContext(uint32_t portSet, uint32_t portId) {
    downstreamNodes.pushContext(portSet, portId);
    return &downstreamNodes;
}

DVM::UpstreamVisitor* DVMNodeSimpleImpl::pushUpstreamContext(uint32_t portSet, uint32_t portId) {
    upstreamNodes.pushContext(portSet, portId);
    return &upstreamNodes;
}

bool DVMNodeSimpleImpl::popDownstreamContext() {
    return downstreamNodes.popContext();
}

bool DVMNodeSimpleImpl::popUpstreamContext() {
    return upstreamNodes.popContext();
}

DVM::error_response_t DVMNodeSimpleImpl::sendDVMMessageUpstream(DVM::Message* message,
                                                                std::vector<bool> portIds,
                                                                DVMNode* excluded) {
    traceDvmNodeText(*this, name, ":  Sending a DVM message");
    // The pointer to the by-value parameter is enough, since the selection is used only during
    // this call. An empty vector reaches no neighbour.
    return upstreamNodes.send(message, Selection{0, &portIds}, excluded);
}

DVM::error_response_t DVMNodeSimpleImpl::sendDVMMessageDownstream(DVM::Message* message,
                                                                  std::vector<bool> portIds,
                                                                  DVMNode* excluded) {
    traceDvmNodeText(*this, name, ":  Sending a DVM message");
    return downstreamNodes.send(message, Selection{0, &portIds}, excluded);
}
