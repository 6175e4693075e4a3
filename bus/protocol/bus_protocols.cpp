/*
 * Defines the generated protocol classes from the shared behaviour tables and gives the slave
 * control port three default bindings that lead back to the port itself. A short storage call that
 * reaches its default enters a free function with the port as first argument, which calls the Ex
 * connector of the same port. Whatever is bound to the Ex behaviour thus also receives those short
 * calls.
 */
#include "bus/protocol/bus_protocols.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {
namespace {

// The defaults of the short storage behaviours: the same port's Ex connector
// with every latency 0.0. The binding's object is the port.
void provideReadStorageThroughEx(void* port, unsigned long first, unsigned long last,
                                 const unsigned char* storage) {
    // The cast is valid because addSlaveControlDefault takes the port as this very class before
    // its type is erased; a pointer to a base class stored there could carry a different address.
    static_cast<QFXBusSlaveControl_45*>(port)->connector.provideReadStorageEx(first, last, storage, 0.0);
}

void provideWriteStorageThroughEx(void* port, unsigned long first, unsigned long last,
                                  unsigned char* storage) {
    static_cast<QFXBusSlaveControl_45*>(port)->connector.provideWriteStorageEx(first, last, storage, 0.0);
}

void provideReadWriteStorageThroughEx(void* port, unsigned long first, unsigned long last,
                                      unsigned char* storage) {
    // This Ex signature ends in two doubles where the other two end in one, hence the second zero.
    static_cast<QFXBusSlaveControl_45*>(port)->connector.provideReadWriteStorageEx(first, last, storage, 0.0,
                                                                                   0.0);
}

// Adds `function`, checked against the connector's signature, as its default.
template <class Connector>
void addSlaveControlDefault(Connector& connector, QFXBusSlaveControl_45* port,
                            typename Connector::Function function) {
    // The parameter type Connector::Function is not deduced, so a function of another signature
    // fails to compile. That check has to come before this cast, which erases the type and would
    // accept any function.
    connector.addDefaultBinding(loom::Binding{port, reinterpret_cast<loom::GenericFunction>(function)});
}

}  // namespace

ZRK_DEFINE_PROTOCOL(QFXBus, QFXBus_45, ZRK_QFX_BUS, ZRK_QFX_BUS_PROTOCOL_NAME)
ZRK_DEFINE_PROTOCOL(QFXDevice, QFXDevice_45, ZRK_QFX_DEVICE, ZRK_QFX_DEVICE_PROTOCOL_NAME)
ZRK_DEFINE_PROTOCOL(QFXBusMapperControl, QFXBusMapperControl_45, ZRK_QFX_BUS_MAPPER_CONTROL, "")
ZRK_DEFINE_PROTOCOL(QFXBusSlaveControl, QFXBusSlaveControl_45, ZRK_QFX_BUS_SLAVE_CONTROL, "",
                    addSlaveControlDefault(connector.provideReadStorage, this, &provideReadStorageThroughEx);
                    addSlaveControlDefault(connector.provideWriteStorage, this,
                                           &provideWriteStorageThroughEx);
                    addSlaveControlDefault(connector.provideReadWriteStorage, this,
                                           &provideReadWriteStorageThroughEx);)
ZRK_DEFINE_PROTOCOL(QFXBusRouterControl, QFXBusRouterControl_45, ZRK_QFX_BUS_ROUTER_CONTROL, "")
ZRK_DEFINE_PROTOCOL(QFXTransactionMaster, QFXTransactionMaster_45, ZRK_QFX_TRANSACTION_MASTER, "")

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
