#include "framework/port/port_enumeration.h"

#include "framework/connect/typed_connector_impl.h"

ZRK_INSTANTIATE_CONNECTORS(const loom::PortMap*, (), 1, 0, 0)

namespace loom {

PortMapPort::PortMapPort() {
    addBehaviour(kPortMapBehaviour, &getPortMap);
}

PortMapPort::~PortMapPort() = default;

}  // namespace loom
