// Placeholders for the mapper's forwarding and event handling, which
// bus_mapper_forward.cpp and bus_mapper_events.cpp define: this file goes
// when they land. Requests abort, everything else does nothing.
#include "bus/interconnect/bus_mapper_core.h"

namespace qfx {

// Stands in for the definitions in bus_mapper_forward.cpp and bus_mapper_events.cpp, never beside
// them: linking both would define these members twice. The request is not touched and its channel
// gets no end point.
Tx_Result BusMapperCore::doReadAccess(uint32_t, DownstreamRequest<AccessRead>*) {
    return Tx_Result(Tx_Result::ABORT);
}

Tx_Result BusMapperCore::doWriteAccess(uint32_t, DownstreamRequest<AccessWrite>*) {
    return Tx_Result(Tx_Result::ABORT);
}

void BusMapperCore::busMapChanged(uint32_t, unsigned long, unsigned long) {}

void BusMapperCore::allBusMapChanging() {}

void BusMapperCore::sendAllBusMapChangingToUpstreamPort(unsigned int) {}

void BusMapperCore::setResetLevel(loom::SignalState) {}

void BusMapperCore::resetFromOwner() {}

// Neither collection is cleared or filled, and visit below drops the nodes it is given, so no
// records appear.
void BusMapperCore::discoverDVMNodes() {}

void BusMapperCore::registerWithDownstreamVisitor(DVM::DownstreamVisitor*, uint32_t) {}

void BusMapperCore::registerWithUpstreamVisitor(DVM::UpstreamVisitor*, uint32_t) {}

void BusMapperCore::reset() {}

// Answers with a value-initialised response, without reading the message or asking the owner.
DVM::error_response_t BusMapperCore::handleDVMMessageFromDownstream(DVMNode*, uint32_t, DVM::Message*) {
    return {};
}

DVM::error_response_t BusMapperCore::handleDVMMessageFromUpstream(DVMNode*, uint32_t, DVM::Message*) {
    return {};
}

void BusMapperCore::handlerResetCountersChanged(bool, bool, bool) {}

void BusMapperCore::dvm_node_collection_t::visit(DVMNode*, uint32_t) {}

// Does real work even here: owner must be set before a walk asks for the name.
const std::string& BusMapperCore::dvm_node_collection_t::getName() const {
    return owner->getName();
}

}  // namespace qfx
