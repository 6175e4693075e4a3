// The signal router's ports as a table, in the order the router builds and
// publishes them: the output arrays IRQ0 and IRQ1, then the inputs in the
// order of the routing table.
#pragma once

#include "framework/composite/composite_table.h"
#include "framework/protocol/signal_protocols.h"
#include "platform/signal_router_routes.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {
namespace signal_router {

inline constexpr loom::CompositePortRow kPortRows[] = {
    {"IRQ0", loom::makePortOf<Signal_45>, kLineCount, loom::CompositePortRole::kMaster},
    {"IRQ1", loom::makePortOf<Signal_45>, kLineCount, loom::CompositePortRole::kMaster},
#define ZRK_SIGNAL_ROUTE(input, routing) \
    {#input, loom::makePortOf<Signal_45>, 0, loom::CompositePortRole::kSlave},
#include "platform/signal_router_routes.def"
#undef ZRK_SIGNAL_ROUTE
};

}  // namespace signal_router
}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
