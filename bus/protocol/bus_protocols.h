// The generated protocols of the bus library: protocol_X,
// protocol_X__Implementation and X_45 for each, from the tables that the
// hand-written ports of bus_ports.h share.
#pragma once

#include "bus/protocol/bus_protocol_tables.h"
#include "framework/protocol/protocol_generator.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

ZRK_PROTOCOL_CLASSES(QFXBus, QFXBus_45, ZRK_QFX_BUS)
ZRK_PROTOCOL_CLASSES(QFXDevice, QFXDevice_45, ZRK_QFX_DEVICE)
ZRK_PROTOCOL_CLASSES(QFXBusMapperControl, QFXBusMapperControl_45, ZRK_QFX_BUS_MAPPER_CONTROL)
// Its short storage behaviours default to their Ex twins with zero latencies.
ZRK_PROTOCOL_CLASSES(QFXBusSlaveControl, QFXBusSlaveControl_45, ZRK_QFX_BUS_SLAVE_CONTROL)
ZRK_PROTOCOL_CLASSES(QFXBusRouterControl, QFXBusRouterControl_45, ZRK_QFX_BUS_ROUTER_CONTROL)
ZRK_PROTOCOL_CLASSES(QFXTransactionMaster, QFXTransactionMaster_45, ZRK_QFX_TRANSACTION_MASTER)

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
