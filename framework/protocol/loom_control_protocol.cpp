#include "framework/protocol/loom_control_protocol.h"

namespace loom {

ZRK_DEFINE_PORT(LOOMControlProtocol, ZRK_LOOM_CONTROL_PROTOCOL, ZRK_CONTROL_PROTOCOL_NAME)

} // namespace loom
