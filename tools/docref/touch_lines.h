// The touch screen's two lines in the component reference: their levels
// after reset and how a transfer opens, written from the table the device
// runs on.
#pragma once

#include <ostream>

namespace zrk::docref {

void writeTouchLines(std::ostream& out);

}  // namespace zrk::docref
