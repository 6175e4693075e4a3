// The signal router's factory: one entry (the type's record and its one
// parameter under the empty path), no sub-instances; instantiate builds a
// Component__SignalRouter and frees its memory again when the constructor
// throws.
#pragma once

#include "debug/core/component_factory.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

// A new factory of the signal router type; the caller releases it.
loom::ComponentFactory* create_SignalRouter_factory();

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
