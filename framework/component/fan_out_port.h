// The fan-out control port of a component base: bound to the children's
// "$control" and reached from the component's own "$control". Most
// components have no children, so the port is made, and bound from
// "$control", when it is first needed.
#pragma once

#include <memory>

#include "framework/protocol/loom_control_protocol.h"

namespace loom {

class FanOutPort {
public:
    // The port, made and bound from `control` on the first call.
    LOOMControlProtocol& get(LOOMControlProtocol& control) {
        if (!port_) {
            port_ = std::make_unique<LOOMControlProtocol>();
            control.connectTo(port_.get());
        }
        return *port_;
    }
    // The port, or null while nothing needed it.
    LOOMControlProtocol* made() const { return port_.get(); }

private:
    std::unique_ptr<LOOMControlProtocol> port_;
};

}  // namespace loom
