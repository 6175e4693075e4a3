// A device kind's section of the component reference: its summary, how the
// board uses it, and its registers with their fields and identification.
#pragma once

#include <ostream>

#include "tools/docref/reference_rows.h"

namespace zrk::docref {

void writeKind(std::ostream& out, const DeviceKind& kind);

}  // namespace zrk::docref
