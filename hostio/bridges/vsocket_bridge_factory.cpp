/*
 * Describes the virtual socket bridge to the component framework: a parameter table and a target
 * record go together into a single-entry factory for VSocketBridge.
 */
#include "hostio/bridges/vsocket_bridge_factory.h"

#include <iterator>

#include "debug/core/single_entry_factory.h"
#include "hostio/bridges/vsocket_bridge.h"

namespace KPX {

namespace {

// "name" is published and never read.
const quorix::QEDIParameterInfo_t kVSocketBridgeParameters[] = {
    {1, "name", quorix::QEDI_PARAM_STRING, "Name of the component", 0, 0, 0, 0, ""},
    {2, "external_bind", quorix::QEDI_PARAM_BOOL,
     "Allow guest sockets to bind to non-loopback host addresses (exposes guest servers to other hosts)", 0,
     0, 1, 0, ""},
};

// The parameter count is taken from the table, so an added row needs no change here.
const quorix::QEDITargetInfo_t kVSocketBridgeTarget("VSocketBridge", "unreleased",
                                                    "Velk Virtual Socket bridge", "Peripheral",
                                                    std::size(kVSocketBridgeParameters));

}  // namespace

// Allocates a new factory on each call and keeps no pointer to it.
loom::ComponentFactory* makeVSocketBridgeFactory() {
    return new loom::SingleEntryFactory<VSocketBridge>(kVSocketBridgeTarget, kVSocketBridgeParameters);
}

}  // namespace KPX
