// The framework's control port: the control protocol's twenty behaviours
// and "setParameterAttribute". Every component base owns two, publishes one
// as "$control" and reaches its children through the other.
#pragma once

#include "framework/protocol/control_protocol_table.h"

ZRK_DECLARE_CONNECTORS(void, (const std::string&, const std::string&, const std::string&), 1, 0, 0)

#define ZRK_LOOM_CONTROL_PROTOCOL(B, C) \
    ZRK_CONTROL_PROTOCOL(B, C)          \
    B(C, slave, setParameterAttribute, void, (const std::string&, const std::string&, const std::string&))

namespace loom {

ZRK_PORT_CLASS(LOOMControlProtocol, ZRK_LOOM_CONTROL_PROTOCOL)

}  // namespace loom
