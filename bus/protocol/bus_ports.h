// The bus library's hand-written ports, each built from the same behaviour
// table as its generated twin in bus_protocols.h.
#pragma once

#include "bus/protocol/bus_protocol_tables.h"
#include "framework/protocol/protocol_generator.h"

namespace qfx {

// "VELK::qfx.QFXBus": joins masters, interconnect stages and slaves.
class Bus : public loom::Port {
public:
    // With `withoutDvmDiscovery` the two DVM discovery behaviours are built
    // but not published: the port offers nine behaviours and never binds them.
    explicit Bus(bool withoutDvmDiscovery = false);
    ~Bus() override;

    ZRK_CONNECTORS(ZRK_QFX_BUS)
};

// "VELK::qfx.QFXDevice": a bus slave and the peripheral that implements its
// register behaviour.
ZRK_PORT_CLASS(Device, ZRK_QFX_DEVICE)

// A master port's owner and the bus master that hands out transaction
// generators. No protocol name: binding pairs the behaviours by name.
ZRK_PORT_CLASS(TransactionMasterControl, ZRK_QFX_TRANSACTION_MASTER)

// A bus slave's control port: no protocol name and no default bindings.
ZRK_PORT_CLASS(BusSlaveControl, ZRK_QFX_BUS_SLAVE_CONTROL)

}  // namespace qfx
