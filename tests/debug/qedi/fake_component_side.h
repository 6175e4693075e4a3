// The component's side of a debug-interface base: the two ports through which
// a component implements what the base forwards to it, connected to the
// base's user-implementation and debug-interface protocol ports. A test binds
// the behaviours it needs to `userImpl` and `qedi`.
#pragma once

#include "debug/qedi/qedi_base.h"
#include "framework/connect/behaviour_binding.h"
#include "framework/protocol/execution_ports.h"

namespace qedi_test {

struct FakeComponentSide {
    explicit FakeComponentSide(loom::QEDIBase& base) {
        base.userImplementationPort().connectTo(&userImpl);
        base.debugProtocolPort().connectTo(&qedi);
    }

    loom::UserQEDIImplementationProtocol userImpl;
    loom::QEDIProtocol qedi;
};

}  // namespace qedi_test
