// The port-only class of the front-panel window: its twelve published
// ports, each bound to the component's port of the same name. Nothing in the
// platform creates it.
#pragma once

#include "framework/composite/port_only_wrapper.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

class Component__TQB2_Visualisation;

extern const loom::PortOnlyRow kTqb2VisualisationPorts;

namespace MT {
using Component__TQB2_Visualisation =
    loom::PortOnlyClass<::ZRK_TQB2_Tessel_Z44_UVO_NMS::Component__TQB2_Visualisation,
                        kTqb2VisualisationPorts>;
}  // namespace MT

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
