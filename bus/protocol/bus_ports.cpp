#include "bus/protocol/bus_ports.h"

namespace qfx {

Bus::Bus(bool withoutDvmDiscovery) {
    reserveBehaviours(0 ZRK_QFX_BUS(ZRK_COUNT_BEHAVIOUR, ));
    ZRK_QFX_BUS_ACCESSES(ZRK_ADD_BEHAVIOUR, )
    if (!withoutDvmDiscovery) {
        ZRK_QFX_BUS_DVM_DISCOVERY(ZRK_ADD_BEHAVIOUR, )
    }
    ZRK_QFX_BUS_SNOOPS_AND_CHANNELS(ZRK_ADD_BEHAVIOUR, )
    ZRK_SET_PROTOCOL_NAME(ZRK_QFX_BUS_PROTOCOL_NAME)
}

Bus::~Bus() = default;

ZRK_DEFINE_PORT(Device, ZRK_QFX_DEVICE, ZRK_QFX_DEVICE_PROTOCOL_NAME)
ZRK_DEFINE_PORT(TransactionMasterControl, ZRK_QFX_TRANSACTION_MASTER, "")
ZRK_DEFINE_PORT(BusSlaveControl, ZRK_QFX_BUS_SLAVE_CONTROL, "")

}  // namespace qfx
