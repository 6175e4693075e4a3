// The port of port discovery: a component answers, through one of these, with
// a pointer to its map of published ports; a short-lived one of the asking
// side binds to it as master and calls the same behaviour.
#pragma once

#include <map>
#include <string>

#include "framework/connect/connector_instances.h"
#include "framework/port/port.h"

namespace loom {

// A component's published ports by port name.
using PortMap = std::map<std::string, Port*>;

}  // namespace loom

ZRK_DECLARE_CONNECTORS(const loom::PortMap*, (), 1, 0, 0)

namespace loom {

// The one behaviour the port carries.
inline constexpr const char* kPortMapBehaviour = "getPortMap";

class PortMapPort : public Port {
public:
    PortMapPort();
    ~PortMapPort() override;

    // Implemented by the answering component.
    SlaveConnector<const PortMap*()> getPortMap;
};

}  // namespace loom
