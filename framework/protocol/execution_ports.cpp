#include "framework/protocol/execution_ports.h"

namespace loom {

ZRK_DEFINE_PORT(SimExecutionControlProtocolLoomComposer, ZRK_SIM_EXECUTION_CONTROL, "")
ZRK_DEFINE_PORT(QEDIProtocol, ZRK_QEDI_PROTOCOL, "")

} // namespace loom
