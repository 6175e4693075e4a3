// Everything a bus mapper does besides forwarding requests: bus-map changes
// travelling upstream, DVM node discovery and messages, resets, and the
// report of a potential bus deadlock.
#include <cstdlib>

#include "bus/interconnect/bus_mapper_core.h"

namespace qfx {

namespace {

// The true size, 2^64, does not fit in 64 bits, so the largest value stands for the whole space.
constexpr uint64_t kWholeSpaceSize = ~uint64_t{0};

}  // namespace

// The master port is ignored: a change behind one of them is announced to the masters on every
// bound slave port.
void BusMapperCore::busMapChanged(uint32_t /*masterPort*/, unsigned long base, unsigned long size) {
    announceBusMapChange(base, size);
}

void BusMapperCore::allBusMapChanging() {
    announceBusMapChange(0, kWholeSpaceSize);
}

// The mapper's own handlers drop their routes first; then either the decision group or the masters
// hear of the change, never both.
void BusMapperCore::announceBusMapChange(uint64_t base, uint64_t size) {
    invalidateHandlers(base, size);
    if (upstream_busmapchanged_handling == kBusMapChangeUseDecisionGroup) {
        decision_group.busMapChanged();
    } else {
        // A translated route may have been cached under any upstream
        // address: the whole space changed for the masters.
        const bool whole = translated_since_map_change;
        // The range is in downstream addresses. If page 0x8000 was remapped to 0x2000, a change at
        // 0x2000 passed on as it stands would miss the route the master knows as 0x8000.
        for (uint32_t k = 0; k < slave_port_count; ++k) {
            auto& upstream = slave_ports[k].connector.busMapChanged;
            if (upstream.isUnbound()) continue;
            if (whole)
                upstream(0, kWholeSpaceSize);
            else
                upstream(base, size);
        }
    }
    // Set again by the next decision applied without keep_range, through the pointer each tracker
    // holds.
    translated_since_map_change = false;
}

void BusMapperCore::sendAllBusMapChangingToUpstreamPort(unsigned int slavePort) {
    if (slavePort >= slave_port_count) return;
    auto& upstream = slave_ports[slavePort].connector.busMapChanged;
    if (!upstream.isUnbound()) upstream(0, kWholeSpaceSize);
}

// Only the change into reset drops the routes: a second Asserted in a row does nothing more.
// checkFirstReset must run before reset_seen is set, or it would stay silent.
void BusMapperCore::setResetLevel(loom::SignalState state) {
    checkFirstReset();
    const bool asserted = state == loom::SignalState::Asserted;
    if (asserted && !in_reset) resetRoutes();
    in_reset = asserted;
    reset_seen = true;
}

// Acts as a complete pulse: in_reset ends false even if the signal was holding it. Routes are
// skipped when already in reset, because the asserting edge has reset them.
void BusMapperCore::resetFromOwner() {
    checkFirstReset();
    if (!in_reset) resetRoutes();
    in_reset = false;
    reset_seen = true;
}

// Warns at most once, since both callers set reset_seen straight afterwards. DEBUG requests never
// set bus_seen_active, so loading an image before the first reset gives no warning.
void BusMapperCore::checkFirstReset() {
    if (reset_seen || !bus_seen_active) return;
    sendMessage(getHierarchicalName() +
                    " - Initial reset is after bus transactions have been observed at the slave port.\n",
                -2);
}

void BusMapperCore::resetRoutes() {
    decision_group.reset();
    resetHandlers();
}

void BusMapperCore::handlerResetCountersChanged(bool intermediary, bool interconnect, bool slave) {
    bus_deadlock_trace.fire(intermediary, interconnect, slave);
}

void BusMapperCore::reset() {
    discoverDVMNodes();
}

// Rebuilds both collections from nothing, so it can be repeated. Each port's index is pushed
// before its walk because visit takes the record's port from the top of arcStack.
void BusMapperCore::discoverDVMNodes() {
    upstream_dvm_nodes.records.clear();
    downstream_dvm_nodes.records.clear();
    for (uint32_t k = 0; k < slave_port_count; ++k) {
        upstream_dvm_nodes.initialised = true;
        auto& discover = slave_ports[k].connector.discoverUpstreamParentDVMNodes;
        if (discover.isUnbound()) continue;
        upstream_dvm_nodes.arcStack.push_back(k);
        discover(&upstream_dvm_nodes);
        // visit files every record with upstream false; the side is filled in here, once the walk
        // has returned.
        for (DVMNodeRecord& record : upstream_dvm_nodes.records) record.upstream = true;
    }
    for (uint32_t j = 0; j < master_ports.size(); ++j) {
        downstream_dvm_nodes.initialised = true;
        // A port nobody made is bound to nothing downstream.
        Bus* port = master_ports.made(j);
        if (port == nullptr) continue;
        auto& discover = port->connector.discoverDownstreamChildDVMNodes;
        if (discover.isUnbound()) continue;
        downstream_dvm_nodes.arcStack.push_back(j);
        discover(&downstream_dvm_nodes);
        for (DVMNodeRecord& record : downstream_dvm_nodes.records) record.upstream = false;
    }
    checkDVMHandlingBindings();
}

// A duplicate has the same port, arc and node identity; the pointers may differ. One node reached
// through arcs 0 and 1 of port 2 therefore gives two records.
void BusMapperCore::dvm_node_collection_t::visit(DVMNode* node, uint32_t arc) {
    const uint32_t port = arcStack.empty() ? 0 : arcStack.back();
    for (const DVMNodeRecord& record : records)
        if (record.port == port && record.id == arc && record.node->getIdentity() == node->getIdentity())
            return;
    records.push_back({owner, node, arc, port, false});
}

const std::string& BusMapperCore::dvm_node_collection_t::getName() const {
    return owner->getName();
}

void BusMapperCore::registerWithDownstreamVisitor(DVM::DownstreamVisitor* visitor, uint32_t arc) {
    // Bound only in the "handle" mode.
    if (dvm_from_upstream != kHandlingHandle) std::abort();
    // The mapper presents itself as the node and the walk goes no further, so the ports on its
    // other side are not visited from here.
    visitor->visit(this, arc);
}

void BusMapperCore::registerWithUpstreamVisitor(DVM::UpstreamVisitor* visitor, uint32_t arc) {
    if (dvm_from_downstream != kHandlingHandle) std::abort();
    visitor->visit(this, arc);
}

// The owner receives the sender's identity instead of its pointer, and the owner's answer goes
// back unchanged.
DVM::error_response_t BusMapperCore::handleDVMMessageFromDownstream(DVMNode* sender, uint32_t arc,
                                                                    DVM::Message* message) {
    return control.connector.handleUpstreamDVMMessageFromDownstream(arc, sender->getIdentity(), message);
}

DVM::error_response_t BusMapperCore::handleDVMMessageFromUpstream(DVMNode* sender, uint32_t arc,
                                                                  DVM::Message* message) {
    return control.connector.handleDownstreamDVMMessageFromUpstream(arc, sender->getIdentity(), message);
}

}  // namespace qfx
