/*
 * Defines the row passed to the router's port-only wrapper; the header's extern declaration gives
 * this const object external linkage.
 */
#include "platform/signal_router_port_only.h"

#include <iterator>

#include "platform/signal_router_ports.h"
#include "platform/signal_router_properties.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

const loom::PortOnlyRow kSignalRouterPorts = {kSignalRouterTypeName, signal_router::kPortRows,
                                              std::size(signal_router::kPortRows)};

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
