// The "$control" behaviours "interconnect", "disconnect" and "step" of a
// generated component: they hand the call on to the component's generated
// control port when the model bound that behaviour there, and otherwise do
// nothing, without a report. ("serializeState" needs no glue: the generated
// layout binds it to the component's virtual `serialize`.)
#pragma once

#include "framework/protocol/control_protocols.h"
#include "framework/protocol/loom_control_protocol.h"

namespace loom {

class GeneratedControl {
public:
    GeneratedControl() = default;
    GeneratedControl(const GeneratedControl&) = delete;
    GeneratedControl& operator=(const GeneratedControl&) = delete;

    // Binds the three behaviours of `control` (the component's "$control")
    // to the forwarders below.
    void bindTo(LOOMControlProtocol& control);

    void interconnect();
    void disconnect();
    void step();

    // The generated control port, where the model binds its implementations.
    ZRK_TQB2_Tessel_Z44_UVO_NMS::Builtin__ControlProtocol_45 port;
};

}  // namespace loom
