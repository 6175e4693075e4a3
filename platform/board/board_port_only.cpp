/*
 * Defines the row that describes the board to the shared port-only wrapper, built from the board's
 * own type name and port table so that the two cannot drift apart.
 */
#include "platform/board/board_port_only.h"

#include <iterator>

#include "platform/board/board_ports.h"
#include "platform/board/board_properties.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

// The count is taken from the array itself, so a port added to kPortRows reaches the wrapper
// without an edit here. The header's extern declaration must stay visible: a namespace-scope const
// would otherwise be local to this source file and the wrapper class would not link.
const loom::PortOnlyRow kBoardPorts = {kBoardTypeName, board::kPortRows, std::size(board::kPortRows)};

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
