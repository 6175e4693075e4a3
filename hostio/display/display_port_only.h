// The port-only classes of the display components: each carries the ports
// of its component, bound to the component's ports of the same name (the
// component's slave ports driven from the wrapper's, its master ports driving
// the wrapper's). Nothing in the platform creates them.
#pragma once

#include "framework/composite/port_only_wrapper.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

class Component__TQB2_LCD;
class Component__TQB2_TouchScreen;
class Component__TQB2_Audio;

extern const loom::PortOnlyRow kTqb2LcdPorts;
extern const loom::PortOnlyRow kTqb2TouchScreenPorts;
extern const loom::PortOnlyRow kTqb2AudioPorts;

namespace MT {
using Component__TQB2_LCD =
    loom::PortOnlyClass<::ZRK_TQB2_Tessel_Z44_UVO_NMS::Component__TQB2_LCD, kTqb2LcdPorts>;
using Component__TQB2_TouchScreen =
    loom::PortOnlyClass<::ZRK_TQB2_Tessel_Z44_UVO_NMS::Component__TQB2_TouchScreen, kTqb2TouchScreenPorts>;
using Component__TQB2_Audio =
    loom::PortOnlyClass<::ZRK_TQB2_Tessel_Z44_UVO_NMS::Component__TQB2_Audio, kTqb2AudioPorts>;
}  // namespace MT

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
