#include "framework/port/port_enumeration.h"

namespace loom {

PortMapPort::PortMapPort()
{
    addBehaviour(kPortMapBehaviour, &getPortMap);
}

PortMapPort::~PortMapPort() = default;

} // namespace loom
