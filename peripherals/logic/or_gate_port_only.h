// The port-only class of the OR gate: `output` and the sixteen elements of
// `input`, each bound to the gate's port of the same name. Nothing in the
// platform creates it.
#pragma once

#include "framework/composite/port_only_wrapper.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

class Component__OrGate;

extern const loom::PortOnlyRow kOrGatePorts;

namespace MT {
using Component__OrGate = loom::PortOnlyClass<::ZRK_TQB2_Tessel_Z44_UVO_NMS::Component__OrGate, kOrGatePorts>;
}  // namespace MT

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
