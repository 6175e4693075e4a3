// The ports between a component, the simulation engine and the component's
// debug interface. Neither sets a protocol name or a default binding: callers
// of optional behaviours test `isUnbound` first.
#pragma once

#include "framework/protocol/protocol_generator.h"

// X(result, (arguments)) for the slave-only signatures of these ports.
#define ZRK_EXECUTION_PORT_SIGNATURES(X)                                                  \
    X(quorix::CAInterface*, ())                                                           \
    X(void, (loom::TextMap&))                                                             \
    X(quorix::QEDIReturn_t, (unsigned long&))                                             \
    X(quorix::QEDIReturn_t, (unsigned long&, bool))                                       \
    X(quorix::QEDIReturn_t, (const std::string&, std::string&))                           \
    X(quorix::QEDIReturn_t, (const std::string&, quorix::QEDIParameterInfo_t*))           \
    X(quorix::QEDIReturn_t, (unsigned int, unsigned int*, quorix::QEDIParameterValue_t*)) \
    X(quorix::QEDIReturn_t,                                                               \
      (unsigned int, quorix::QEDIParameterValue_t*, quorix::QEDIFactoryErrorMessage_t*))  \
    X(quorix::QEDIReturn_t, (unsigned int, unsigned int, unsigned int*, quorix::QEDIParameterInfo_t*))

ZRK_EXECUTION_PORT_SIGNATURES(ZRK_DECLARE_SLAVE_CONNECTORS)

// The component's line to the simulation engine.
#define ZRK_SIM_EXECUTION_CONTROL(B, C)                        \
    B(C, slave, stop, void, ())                                \
    B(C, slave, stopAndFatalError, void, (const std::string&)) \
    B(C, slave, simShutdown, void, ())                         \
    B(C, slave, simMessage, void, (const char*))               \
    B(C, slave, simKilled, void, ())                           \
    B(C, slave, getGlobalInterface, quorix::CAInterface*, ())

// The component's services as its debug interface sees them; the last two
// behaviours run the other way.
#define ZRK_QEDI_PROTOCOL(B, C)                                                                             \
    B(C, slave, GetParameters, quorix::QEDIReturn_t,                                                        \
      (unsigned int, unsigned int, unsigned int*, quorix::QEDIParameterInfo_t*))                            \
    B(C, slave, GetParameterInfo, quorix::QEDIReturn_t, (const std::string&, quorix::QEDIParameterInfo_t*)) \
    B(C, slave, GetParameterValues, quorix::QEDIReturn_t,                                                   \
      (unsigned int, unsigned int*, quorix::QEDIParameterValue_t*))                                         \
    B(C, slave, SetParameters, quorix::QEDIReturn_t,                                                        \
      (unsigned int, quorix::QEDIParameterValue_t*, quorix::QEDIFactoryErrorMessage_t*))                    \
    B(C, slave, GetInstructionCount, quorix::QEDIReturn_t, (unsigned long&))                                \
    B(C, slave, GetCycleCount, quorix::QEDIReturn_t, (unsigned long&, bool))                                \
    B(C, slave, LoadApplicationFile, void, (const std::string&))                                            \
    B(C, slave, GetProperty, quorix::QEDIReturn_t, (const std::string&, std::string&))                      \
    B(C, slave, GetApplicationsAndCommandLineParams, void, (loom::TextMap&))                                \
    B(C, master, simShutdown, void, ())                                                                     \
    B(C, master, qediRefresh, void, (unsigned int))

namespace loom {

ZRK_PORT_CLASS(SimExecutionControlProtocolLoomComposer, ZRK_SIM_EXECUTION_CONTROL)
ZRK_PORT_CLASS(QEDIProtocol, ZRK_QEDI_PROTOCOL)

}  // namespace loom
