// The device kinds the component reference describes, each with its
// register rows: written beside each device (<device>_reference.def), or
// taken from the device's own register map where it has one.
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
