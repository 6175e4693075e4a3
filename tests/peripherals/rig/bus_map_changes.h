// Counts the bus-map changes announced to the masters on a bus port: a
// master's port of its own bound to the component's slave port.
#pragma once

#include "bus/protocol/bus_ports.h"
#include "framework/connect/behaviour_binding.h"

namespace periph_rig {

struct BusMapChanges {
    explicit BusMapChanges(loom::Port* slavePort) {
        loom::bindBehaviour<&BusMapChanges::changed>(port.connector.busMapChanged, this);
        port.connectTo(slavePort);
    }
    void changed(unsigned long, unsigned long) { ++count; }

    qfx::Bus port;
    int count = 0;
};

}  // namespace periph_rig
