// The ports between a component, the simulation engine and the component's
// debug interface. Neither sets a protocol name or a default binding: callers
// of optional behaviours test `isUnbound` first.
#pragma once

#include "framework/protocol/protocol_generator.h"

// X(result, (arguments)) for the slave-only signatures of these ports.
#define ZRK_EXECUTION_PORT_SIGNATURES(X)                                                                \
    X(quorix::CAInterface*, ())                                                                         \
    X(void, (loom::TextMap&))                                                                           \
    X(quorix::QEDIReturn_t, (unsigned long&))                                                           \
    X(quorix::QEDIReturn_t, (unsigned long&, bool))                                                     \
    X(quorix::QEDIReturn_t, (const std::string&, std::string&))                                         \
    X(quorix::QEDIReturn_t, (const std::string&, quorix::QEDIParameterInfo_t*))                         \
    X(quorix::QEDIReturn_t, (unsigned int, unsigned int*, quorix::QEDIParameterValue_t*))               \
    X(quorix::QEDIReturn_t,                                                                             \
      (unsigned int, quorix::QEDIParameterValue_t*, quorix::QEDIFactoryErrorMessage_t*))                \
    X(quorix::QEDIReturn_t, (unsigned int, unsigned int, unsigned int*, quorix::QEDIParameterInfo_t*))  \
    X(quorix::QEDIReturn_t, ())                                                                         \
    X(quorix::QEDIReturn_t, (unsigned long))                                                            \
    X(quorix::QEDIReturn_t, (unsigned int))                                                             \
    X(quorix::QEDIReturn_t, (quorix::QEDI*, quorix::QEDITargetInfo_t*))                                 \
    X(void, (void*))                                                                                    \
    X(quorix::QEDIReturn_t, (loom::Runnable&))                                                          \
    X(quorix::QEDIReturn_t, (unsigned int, unsigned int, unsigned int*, quorix::QEDIBptDescription_t*)) \
    X(quorix::QEDIReturn_t, (unsigned int, quorix::QEDIBptRequest_t*))                                  \
    X(quorix::QEDIReturn_t, (quorix::QEDIBptRequest_t*, unsigned int*))                                 \
    X(quorix::QEDIReturn_t, (unsigned int, unsigned int))                                               \
    X(quorix::QEDIReturn_t, (quorix::QEDITargetFeatures_t*))                                            \
    X(quorix::QEDIDisassembler*, ())                                                                    \
    X(quorix::QEDIReturn_t, (unsigned int, signed char, signed char))

ZRK_EXECUTION_PORT_SIGNATURES(ZRK_DECLARE_SLAVE_CONNECTORS)
// Also the master side: a bus mapper's control port answers with it.
ZRK_DECLARE_CONNECTORS(void*, (), 1, 1, 0)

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

// A debug interface's line to the simulation-wide execution control: the
// simulation runs, stops, steps, resets and executes runnables on request,
// and announces run, stop, reset, kill and messages through the last five.
#define ZRK_QEDI_EXECUTION_CONTROL(B, C)                                                         \
    B(C, slave, run, quorix::QEDIReturn_t, ())                                                   \
    B(C, slave, stepCycle, quorix::QEDIReturn_t, (unsigned long))                                \
    B(C, slave, stop, quorix::QEDIReturn_t, ())                                                  \
    B(C, slave, reset, quorix::QEDIReturn_t, (unsigned int))                                     \
    B(C, slave, getSystemProperty, std::string, (const std::string&))                            \
    B(C, slave, getTargetInfo, quorix::QEDIReturn_t, (quorix::QEDI*, quorix::QEDITargetInfo_t*)) \
    B(C, slave, getExecMode, unsigned int, ())                                                   \
    B(C, slave, lockSimState, void*, ())                                                         \
    B(C, slave, releaseSimState, void, (void*))                                                  \
    B(C, slave, runRunnable, quorix::QEDIReturn_t, (loom::Runnable&))                            \
    B(C, slave, getProxyingOK, bool, ())                                                         \
    B(C, master, callbackModeChangeRun, void, ())                                                \
    B(C, master, callbackModeChangeStop, void, ())                                               \
    B(C, master, callbackReset, void, (unsigned int))                                            \
    B(C, master, callbackKillInterface, void, ())                                                \
    B(C, master, callbackMessage, void, (const std::string&))

// What a component implements of its own debug interface: breakpoints,
// stepping, target features, disassembly and counters; it hears every mode
// change through "callbackModeChange".
#define ZRK_USER_QEDI_IMPLEMENTATION(B, C)                                                          \
    B(C, slave, QEDIBptGetList, quorix::QEDIReturn_t,                                               \
      (unsigned int, unsigned int, unsigned int*, quorix::QEDIBptDescription_t*))                   \
    B(C, slave, QEDIBptRead, quorix::QEDIReturn_t, (unsigned int, quorix::QEDIBptRequest_t*))       \
    B(C, slave, QEDIBptSet, quorix::QEDIReturn_t, (quorix::QEDIBptRequest_t*, unsigned int*))       \
    B(C, slave, QEDIBptClear, quorix::QEDIReturn_t, (unsigned int))                                 \
    B(C, slave, QEDIBptConfigure, quorix::QEDIReturn_t, (unsigned int, quorix::QEDIBptConfigure_t)) \
    B(C, slave, QEDIModifyTargetFeatures, quorix::QEDIReturn_t, (quorix::QEDITargetFeatures_t*))    \
    B(C, slave, QEDIGetDisassembler, quorix::QEDIDisassembler*, ())                                 \
    B(C, slave, QEDIExecSingleStep, quorix::QEDIReturn_t, (unsigned int, signed char, signed char)) \
    B(C, slave, callbackModeChange, void, (unsigned int, unsigned int))                             \
    B(C, slave, QEDIGetInstructionCount, quorix::QEDIReturn_t, (unsigned long&))                    \
    B(C, slave, QEDIGetCycleCount, quorix::QEDIReturn_t, (unsigned long&, bool))

namespace loom {

// Each class is generated from its behaviour table, and execution_ports.cpp defines it from the
// same table, so adding a behaviour means editing the table and, for a new signature, the list
// above. Equal names in different tables are separate behaviours: `stop` returns a QEDIReturn_t in
// the execution control but nothing in the simulation control, and `simShutdown` is a slave
// behaviour there but a master one in QEDIProtocol. Mode changes differ as well: the execution
// control announces run and stop through two master behaviours without arguments, while the user
// implementation receives one slave call with two numbers.
ZRK_PORT_CLASS(QEDIExecutionControlProtocolLoomComposer, ZRK_QEDI_EXECUTION_CONTROL)
ZRK_PORT_CLASS(UserQEDIImplementationProtocol, ZRK_USER_QEDI_IMPLEMENTATION)
ZRK_PORT_CLASS(SimExecutionControlProtocolLoomComposer, ZRK_SIM_EXECUTION_CONTROL)
ZRK_PORT_CLASS(QEDIProtocol, ZRK_QEDI_PROTOCOL)

}  // namespace loom
