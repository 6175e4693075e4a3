// A short-lived port that carries one control behaviour and is bound, for
// its lifetime, to a component's "$control": a single call reaches that one
// behaviour of the component without linking any of its others.
#pragma once

#include "framework/connect/interned_name.h"
#include "framework/port/port.h"
#include "framework/protocol/control_protocol_table.h"

namespace loom {

template <class Signature>
class ControlProbe : public Port {
public:
    // `behaviour` names a slave behaviour of the control protocol with this
    // signature; a null `control` leaves the probe unbound.
    ControlProbe(const InternedName& behaviour, Port* control) : control_(control) {
        addBehaviour(behaviour, &connector);
        connectTo(control_);
    }
    ~ControlProbe() override { disconnectFrom(control_); }

    SlaveConnector<Signature> connector;

private:
    Port* control_;
};

}  // namespace loom
