// The port through which a bus mapper and the component that owns it work
// together: the owner decides routes ("remap") and takes DVM messages and
// snoop requests; the mapper takes bus-map changes, node queries, snoop
// injections and resets. No protocol name: binding pairs the behaviours by
// name, so an owner port that lacks a behaviour leaves it unconnected.
#pragma once

#include "bus/protocol/bus_signatures.h"
#include "bus/interconnect/remap_request.h"
#include "framework/protocol/protocol_generator.h"

// slave: the owner implements the behaviour and the mapper calls it;
// master: the mapper implements it (all but "sendDVMMessage") and the owner
// calls it.
#define ZRK_QFX_BUS_MAPPER_CONTROL_PORT(B, C)                                                       \
    B(C, slave, remap, unsigned int, (qfx::RemapRequest&))                                          \
    B(C, master, allBusMapChanging, void, ())                                                       \
    B(C, master, sendAllBusMapChangingToUpstreamPort, void, (unsigned int))                         \
    B(C, slave, handleUpstreamDVMMessageFromDownstream, DVM::error_response_t,                      \
      (unsigned int, void*, DVM::Message*))                                                         \
    B(C, slave, handleDownstreamDVMMessageFromUpstream, DVM::error_response_t,                      \
      (unsigned int, void*, DVM::Message*))                                                         \
    B(C, master, getDVMNodesCanSendTo, bool,                                                        \
      (std::vector<qfx::DVMNodeRecord>&, std::vector<qfx::DVMNodeRecord>&))                         \
    B(C, master, sendDVMMessage, DVM::error_response_t, (const qfx::DVMNodeRecord&, DVM::Message*)) \
    B(C, master, getMyArcIdentifier, void*, ())                                                     \
    B(C, master, printDVMNodes, void, (std::ostream&, const std::string&))                          \
    B(C, slave, handleSnoopRequest, void, (ACE::SnoopRequest*, bool))                               \
    B(C, master, injectSnoopRequest, void, (ACE::SnoopRequest*, bool))                              \
    B(C, master, injectSnoopRequestOnUpstreamPort, void, (unsigned int, ACE::SnoopRequest*, bool))  \
    B(C, master, reset, void, ())

namespace qfx {

ZRK_PORT_CLASS(QFXBusMapperControl, ZRK_QFX_BUS_MAPPER_CONTROL_PORT)

}  // namespace qfx
