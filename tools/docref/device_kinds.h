// The device kinds the component reference describes, each with the
// register table its device runs on (or, for a kind not yet declared that
// way, the older rows of its <device>_reference.def).
#pragma once

#include <string>
#include <vector>

#include "tools/docref/reference_rows.h"

namespace zrk::docref {

// Every kind in the order of the page.
const std::vector<DeviceKind>& deviceKinds();

// The kind with this anchor, or null.
const DeviceKind* findDeviceKind(const std::string& anchor);

}  // namespace zrk::docref
