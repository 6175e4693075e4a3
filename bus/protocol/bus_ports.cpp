#include "bus/protocol/bus_ports.h"

namespace qfx {

// The bus behaviours but the two of DVM discovery, in protocol order.
#define ZRK_QFX_BUS_WITHOUT_DVM_DISCOVERY(B, C) \
    ZRK_QFX_BUS_ACCESSES(B, C)                  \
    ZRK_QFX_BUS_SNOOPS_AND_CHANNELS(B, C)

Bus::Bus(bool withoutDvmDiscovery) {
    if (withoutDvmDiscovery) {
        ZRK_USE_LAYOUT(ZRK_QFX_BUS_WITHOUT_DVM_DISCOVERY)
    } else {
        ZRK_USE_LAYOUT(ZRK_QFX_BUS)
    }
    ZRK_SET_PROTOCOL_NAME(ZRK_QFX_BUS_PROTOCOL_NAME)
}

Bus::~Bus() = default;

ZRK_DEFINE_PORT(Device, ZRK_QFX_DEVICE, ZRK_QFX_DEVICE_PROTOCOL_NAME)
ZRK_DEFINE_PORT(TransactionMasterControl, ZRK_QFX_TRANSACTION_MASTER, "")
ZRK_DEFINE_PORT(BusSlaveControl, ZRK_QFX_BUS_SLAVE_CONTROL, "")

}  // namespace qfx
