// The behaviours of the control protocol "VELK::Builtin.ControlProtocol":
// the line between a component and whoever controls it. The controller's
// port is the master; slave behaviours are the component's, master ones the
// controller's.
#pragma once

#include "framework/protocol/protocol_generator.h"

// These four signatures are the ones in the table below that the common signature tables do not
// list. Only slave behaviours use them, hence the flags 1, 0, 0; the remaining rows rely on the
// common tables, for example `message` on the master entry for (const std::string&, int) and
// `idle` on the peer entry for (). A new row with another signature needs a declaration here and
// an instantiation with the same flags in control_protocols.cpp. Using one of these four for a
// master or peer behaviour means setting that flag in both places, since a connector of a missing
// kind does not compile.
ZRK_DECLARE_CONNECTORS(void, (const loom::Params&), 1, 0, 0)
ZRK_DECLARE_CONNECTORS(void, (const char*, cp::SerializationInterface*), 1, 0, 0)
ZRK_DECLARE_CONNECTORS(void, (loom::InterfaceMap&, const std::string&), 1, 0, 0)
ZRK_DECLARE_CONNECTORS(void, (loom::SimulationEngine*), 1, 0, 0)

#define ZRK_CONTROL_PROTOCOL(B, C)                                                \
    B(C, slave, configure, void, (const loom::Params&))                           \
    B(C, slave, init, void, ())                                                   \
    B(C, slave, interconnect, void, ())                                           \
    B(C, slave, reset, void, (int))                                               \
    B(C, slave, loadApplicationFile, void, (const std::string&))                  \
    B(C, slave, serializeState, void, (const char*, cp::SerializationInterface*)) \
    B(C, slave, interrupt, void, ())                                              \
    B(C, slave, disconnect, void, ())                                             \
    B(C, slave, terminate, void, ())                                              \
    B(C, slave, populateQEDIMap, void, (loom::InterfaceMap&, const std::string&)) \
    B(C, slave, step, void, ())                                                   \
    B(C, slave, getProperty, std::string, (const std::string&))                   \
    B(C, slave, bypass, std::string, (const std::string&))                        \
    B(C, master, callSimEngine, std::string, (const std::string&))                \
    B(C, slave, run, void, ())                                                    \
    B(C, slave, stop, void, ())                                                   \
    B(C, peer, idle, void, ())                                                    \
    B(C, master, quit, void, ())                                                  \
    B(C, slave, setSimulationEngine, void, (loom::SimulationEngine*))             \
    B(C, master, message, void, (const std::string&, int))

#define ZRK_CONTROL_PROTOCOL_NAME "VELK::Builtin.ControlProtocol"
