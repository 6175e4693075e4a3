// The null port: what a component lookup hands out for a port name that no
// component published. It has no behaviours, so binding it binds nothing.
#pragma once

#include "framework/port/port.h"

namespace loom {

class NullPort : public Port {
public:
    // The key under which the process's null port is registered, so that
    // every copy of this code in the process shares one.
    static constexpr const char* kSingletonKey = "N2loom8NullPortE";

    // The process-wide null port: the one another copy of the code has
    // registered, else one made and registered here (unregistered at exit).
    static NullPort* instance();

    bool connect(Connectable*) override { return false; }
    bool connectLabelled(Connectable*, const EdgeLabelRef&) override { return false; }
    bool isCompatibleWith(Connectable*) override { return false; }
};

}  // namespace loom
