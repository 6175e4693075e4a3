/*
 * Compiles the control port's constructor and destructor, plus the connector code for
 * setParameterAttribute's signature of three strings.
 */
#include "framework/protocol/loom_control_protocol.h"

#include "framework/connect/typed_connector_impl.h"

ZRK_INSTANTIATE_CONNECTORS(void, (const std::string&, const std::string&, const std::string&), 1, 0, 0)

namespace loom {

ZRK_DEFINE_PORT(LOOMControlProtocol, ZRK_LOOM_CONTROL_PROTOCOL, ZRK_CONTROL_PROTOCOL_NAME)

}  // namespace loom
