// The lines the signal routers drive, as the component reference shows
// them: a route's line in each output array at a platform type, as a
// "cpu0/cpu1" pair.
#pragma once

#include <string>

#include "platform/signal_router_routes.h"

namespace zrk::docref {

namespace routes = ZRK_TQB2_Tessel_Z44_UVO_NMS::signal_router;

// The output arrays: IRQ0 reaches cpu0's lines, IRQ1 cpu1's.
inline constexpr int kArrays = 2;

// The route of a router input, or null.
const routes::SignalRoute* routeOf(const std::string& input);

// "32/32": the route's line in IRQ0 and in IRQ1 at the type, "-" where it
// drives none or where the line is not below the array's `lineCount`.
std::string linePair(const routes::SignalRoute& route, int type, const int (&lineCount)[kArrays]);

// How many lines of its array each core takes (its NUMIRQ), into
// `lineCount`; returns them as text: "cpu0 232 and cpu1 64".
std::string coreLineCounts(int (&lineCount)[kArrays]);

}  // namespace zrk::docref
