#include "platform/signal_router_port_only.h"

#include <iterator>

#include "platform/signal_router_ports.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

const loom::PortOnlyRow kSignalRouterPorts = {"SignalRouter", signal_router::kPortRows,
                                              std::size(signal_router::kPortRows)};

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
