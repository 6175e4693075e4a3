// The socket bridge's request blocks and result codes in the component
// reference, written from the tables the bridge runs on.
#pragma once

#include <ostream>

namespace zrk::docref {

void writeSocketRequests(std::ostream& out);

}  // namespace zrk::docref
