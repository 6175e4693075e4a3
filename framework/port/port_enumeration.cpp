#include "framework/port/port_enumeration.h"

#include "framework/connect/typed_connector_impl.h"

ZRK_INSTANTIATE_CONNECTORS(const loom::PortMap*, (), 1, 0, 0)

namespace loom {

PortMapPort::PortMapPort() {
    // Never destroyed, as every port class's layout.
    static const auto& kLayout = *new MemberLayout(*this, {{kPortMapBehaviour, &getPortMap}});
    useMemberLayout(kLayout);
}

PortMapPort::~PortMapPort() = default;

}  // namespace loom
