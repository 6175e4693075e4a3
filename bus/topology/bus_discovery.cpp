// The bus discovery walk: the steps of Bus nodes through their master ports,
// recorded as links in the bus map, and the warnings for bus loops and
// illegal fan-out.
#include <memory>
#include <string>

#include "bus/channel/channel.h"
#include "bus/protocol/bus_ports.h"
#include "bus/topology/bus_event.h"
#include "bus/topology/bus_map.h"

namespace qfx {

namespace {

// A read request on a new channel over the whole address space, called
// straight on the port's "doReadAccess"; its result carries nothing.
void sendDiscoveryRequest(Bus& port) {
    RequestRecord record;
    Channel<AccessRead>* channel = Channel<AccessRead>::create(nullptr, TransactionAttributes{});
    DownstreamRequest<AccessRead> request{0, &record, channel, 0};
    port.connector.doReadAccess(&request);
    channel->release();
}

void reportBusLoop(const char* nearName) {
    std::string text = "Bus loop detected";
    if (nearName != nullptr) text.append(" near component '").append(nearName).append("'");
    text += "\n";
    BusMapSingleton::report(BusEvent::Warning, text.c_str());
}

// Appends `label` and the node's name when the node exists and is named.
void appendNamedNode(std::string& text, const char* label, const BusNode* node) {
    if (node != nullptr && node->hasName()) text.append(label).append(node->getName());
}

void reportFanOut(const BusLink& pending, const BusNode& node) {
    std::string text = "BusDiscovery: Illegal bus fan out detected";
    appendNamedNode(text, " master=", pending.from);
    appendNamedNode(text, " slave=", pending.to);
    appendNamedNode(text, " node=", &node);
    text += "\n";
    BusMapSingleton::report(BusEvent::Warning, text.c_str());
}

}  // namespace

BusLink* BusNode::discoverDownstream(Bus& port, const char* nearName) {
    const bool claim = !port.connector.doReadAccess.isUnbound();
    const bool ace = !port.connector.aceSnoopRequest.isUnbound();
    if (enterDiscovery(claim, ace, nearName)) sendDiscoveryRequest(port);
    return leaveDiscovery();
}

bool BusNode::enterDiscovery(bool claim, bool ace, const char* nearName) {
    if (hasName()) return false;
    if (++links_->visits != 1) {
        // The walk came back into a node it has not left yet.
        if (links_->loopReported == 0) {
            links_->loopReported = 1;
            reportBusLoop(nearName);
        }
        return false;
    }
    BusMapSingleton& map = BusMapSingleton::instance();
    map.discoveryStack.push_back(&BusMapSingleton::createLink(this, ace ? 1 : 0));
    map.expectClaim = claim;
    return claim;
}

bool BusNode::attachToDiscovery() {
    BusMapSingleton& map = BusMapSingleton::instance();
    if (map.discoveryStack.empty()) return false;
    BusLink& pending = *map.discoveryStack.back();
    if (map.expectClaim) {
        pending.to = this;
        map.expectClaim = false;
    } else {
        // Another node has claimed the step: one master port reaches two.
        reportFanOut(pending, *this);
    }
    return true;
}

BusLink* BusNode::leaveDiscovery() {
    if (hasName() || --links_->visits != 0) return nullptr;
    BusMapSingleton& map = BusMapSingleton::instance();
    BusLink* link = map.discoveryStack.back();
    map.discoveryStack.pop_back();
    if (map.expectClaim) {
        // The port is bound but nobody claimed the step.
        map.ownedNodes.push_back(std::make_unique<BusNode>());
        link->to = map.ownedNodes.back().get();
        map.expectClaim = false;
    }
    BusMapSingleton::recordLink(*link);
    return link;
}

}  // namespace qfx
