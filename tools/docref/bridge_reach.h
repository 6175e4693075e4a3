// Where the host bridges' own bus accesses go, as the top's wiring gives
// it: the bridges' masters enter a decoder of the top before the board, and
// some of its windows lead elsewhere than the board.
#pragma once

#include <ostream>

namespace zrk::docref {

// The paragraph of a bridge kind's section on what its accesses reach.
void writeBridgeReach(std::ostream& out);

}  // namespace zrk::docref
