// The bus event channel: the kinds of event that the bus map dispatches
// (BusMapSingleton::report) and the interface of their receivers.
#pragma once

#include <cstdint>

#include "bus/topology/bus_node.h"

namespace qfx {

// ExitRequest, Error and Warning go to the handlers in registration order
// until one accepts; every other kind goes to every handler. A code outside
// this list is offered to every handler and has no further effect.
enum class BusEvent : int32_t {
    Discover = 0,          // every handler starts its walks now
    Discovered = 1,        // all walks are done; the bus map is finalised
    Finalised = 2,         // the bus map is final
    ExitRequest = 3,       // a request to end the simulation
    Error = 4,             // unaccepted: "ERROR: %s" on standard error
    Warning = 5,           // unaccepted: "WARNING: %s" on standard error
    RunDiscovery = 6,      // Discover, Discovered, Finalised
    RunDiscoveryOnce = 7,  // RunDiscovery, unless discovery has started before
};

// A receiver of bus events: registered with the bus map for its lifetime.
class BusNode::Handler {
public:
    Handler();
    virtual ~Handler();
    Handler(const Handler&) = delete;
    Handler& operator=(const Handler&) = delete;

    // True accepts the event. `text` is never null (empty when none).
    virtual bool handleEvent(BusEvent kind, const char* text) = 0;
};

}  // namespace qfx
