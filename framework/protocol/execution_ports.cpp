/*
 * Compiles the connectors and the four port classes that execution_ports.h declares from its
 * tables.
 */
#include "framework/protocol/execution_ports.h"

#include "framework/connect/typed_connector_impl.h"

// Expands the same signature list as the header's declarations, so a new row there is compiled
// here without an edit.
ZRK_EXECUTION_PORT_SIGNATURES(ZRK_INSTANTIATE_SLAVE_CONNECTORS)
ZRK_INSTANTIATE_CONNECTORS(void*, (), 1, 1, 0)

namespace loom {

ZRK_DEFINE_PORT(QEDIExecutionControlProtocolLoomComposer, ZRK_QEDI_EXECUTION_CONTROL, "")
ZRK_DEFINE_PORT(UserQEDIImplementationProtocol, ZRK_USER_QEDI_IMPLEMENTATION, "")
ZRK_DEFINE_PORT(SimExecutionControlProtocolLoomComposer, ZRK_SIM_EXECUTION_CONTROL, "")
ZRK_DEFINE_PORT(QEDIProtocol, ZRK_QEDI_PROTOCOL, "")

}  // namespace loom
