// The behaviours of the bus library's protocols, one table each, in protocol
// order (see framework/protocol/protocol_generator.h for the table form).
// The hand-written ports of bus_ports.h and the generated classes of
// bus_protocols.h are both built from these tables.
#pragma once

#include "bus/protocol/bus_signatures.h"

// The four transaction behaviours that bus and device ports share.
#define ZRK_QFX_TRANSACTIONS(B, C)                                 \
    B(C, slave, read, qfx::Tx_Result, (qfx::ReadTransaction))      \
    B(C, slave, write, qfx::Tx_Result, (qfx::WriteTransaction))    \
    B(C, slave, debugRead, qfx::Tx_Result, (qfx::ReadTransaction)) \
    B(C, slave, debugWrite, qfx::Tx_Result, (qfx::WriteTransaction))

// "VELK::qfx.QFXBus": masters, interconnect stages and slaves. The table
// comes in three runs so that a port may leave out the DVM discovery pair.
#define ZRK_QFX_BUS_ACCESSES(B, C) \
    ZRK_QFX_TRANSACTIONS(B, C)     \
    B(C, master, busMapChanged, void, (unsigned long, unsigned long))

#define ZRK_QFX_BUS_DVM_DISCOVERY(B, C)                                           \
    B(C, slave, discoverDownstreamChildDVMNodes, void, (DVM::DownstreamVisitor*)) \
    B(C, master, discoverUpstreamParentDVMNodes, void, (DVM::UpstreamVisitor*))

#define ZRK_QFX_BUS_SNOOPS_AND_CHANNELS(B, C)                                             \
    B(C, master, aceSnoopRequest, void, (ACE::SnoopRequest*))                             \
    B(C, master, debugACESnoopRequest, void, (ACE::SnoopRequest*))                        \
    B(C, slave, doReadAccess, qfx::Tx_Result, (qfx::DownstreamRequest<qfx::AccessRead>*)) \
    B(C, slave, doWriteAccess, qfx::Tx_Result, (qfx::DownstreamRequest<qfx::AccessWrite>*))

#define ZRK_QFX_BUS(B, C)           \
    ZRK_QFX_BUS_ACCESSES(B, C)      \
    ZRK_QFX_BUS_DVM_DISCOVERY(B, C) \
    ZRK_QFX_BUS_SNOOPS_AND_CHANNELS(B, C)

#define ZRK_QFX_BUS_PROTOCOL_NAME "VELK::qfx.QFXBus"

// "VELK::qfx.QFXDevice": a bus slave and the peripheral that owns it.
#define ZRK_QFX_DEVICE(B, C)   \
    ZRK_QFX_TRANSACTIONS(B, C) \
    B(C, master, revokePrefetch, void, (qfx::RevokeTransaction*, loom::range_t<unsigned long>))

#define ZRK_QFX_DEVICE_PROTOCOL_NAME "VELK::qfx.QFXDevice"

// A master port's owner and the bus master that hands out generators.
#define ZRK_QFX_TRANSACTION_MASTER(B, C)                                                              \
    B(C, slave, createTransactionGenerator, qfx::TransactionGenerator*, ())                           \
    B(C, slave, createStreamingTransactionGenerator, qfx::StreamingTransactionGenerator*, ())         \
    B(C, slave, createRandomContextTransactionGenerator, qfx::RandomContextTransactionGenerator*, ()) \
    B(C, slave, reset, void, ())

// A bus mapper's control port.
#define ZRK_QFX_BUS_MAPPER_CONTROL(B, C)                                       \
    B(C, slave, remap, unsigned int, (qfx::RemapRequest&))                     \
    B(C, master, allBusMapChanging, void, ())                                  \
    B(C, master, sendAllBusMapChangingToUpstreamPort, void, (unsigned int))    \
    B(C, slave, handleDownstreamDVMMessageFromUpstream, DVM::error_response_t, \
      (unsigned int, void*, DVM::Message*))                                    \
    B(C, slave, handleUpstreamDVMMessageFromDownstream, DVM::error_response_t, \
      (unsigned int, void*, DVM::Message*))                                    \
    B(C, master, getDVMNodesCanSendTo, bool,                                   \
      (std::vector<qfx::DVMNodeRecord>&, std::vector<qfx::DVMNodeRecord>&))    \
    B(C, master, getMyArcIdentifier, void*, ())                                \
    B(C, master, printDVMNodes, void, (std::ostream&, const std::string&))     \
    B(C, slave, handleSnoopRequest, void, (ACE::SnoopRequest*, bool))          \
    B(C, master, injectSnoopRequest, void, (ACE::SnoopRequest*, bool))         \
    B(C, master, reset, void, ())

// A bus slave's control port.
#define ZRK_QFX_BUS_SLAVE_CONTROL(B, C)                                                                   \
    B(C, slave, setFillPattern, void, (unsigned int, unsigned int))                                       \
    B(C, slave, setAccess, void, (unsigned long, unsigned long, qfx::accessType, qfx::accessMode))        \
    B(C, slave, getReadStorage, const unsigned char*, (unsigned long, unsigned long*))                    \
    B(C, slave, getWriteStorage, unsigned char*, (unsigned long, unsigned long*))                         \
    B(C, slave, getRegionIterHandle, unsigned int, ())                                                    \
    B(C, slave, getNextRegionInfo, bool, (unsigned int, qfx::QFXBusSlaveRegionInfo*))                     \
    B(C, slave, closeRegionIterHandle, void, (unsigned int))                                              \
    B(C, slave, provideReadStorage, void, (unsigned long, unsigned long, const unsigned char*))           \
    B(C, slave, provideReadStorageEx, void, (unsigned long, unsigned long, const unsigned char*, double)) \
    B(C, slave, provideWriteStorage, void, (unsigned long, unsigned long, unsigned char*))                \
    B(C, slave, provideWriteStorageEx, void, (unsigned long, unsigned long, unsigned char*, double))      \
    B(C, slave, provideReadWriteStorage, void, (unsigned long, unsigned long, unsigned char*))            \
    B(C, slave, provideReadWriteStorageEx, void,                                                          \
      (unsigned long, unsigned long, unsigned char*, double, double))                                     \
    B(C, slave, configure, void, (qfx::slave_config_t*))                                                  \
    B(C, slave, reset, void, ())

// A bus router's control port.
#define ZRK_QFX_BUS_ROUTER_CONTROL(B, C) \
    B(C, slave, filter, unsigned int, (const qfx::TransactionAttributes*, unsigned long, bool))
