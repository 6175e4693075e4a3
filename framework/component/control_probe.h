// A port that carries one control behaviour and is bound, for its lifetime,
// to a component's "$control": a call reaches that one behaviour of the
// component without linking any of its others.
#pragma once

#include "framework/connect/interned_name.h"
#include "framework/port/port.h"
#include "framework/protocol/control_protocol_table.h"

namespace loom {

// `Connector` is the behaviour's connector family: a slave behaviour's by
// default, `PeerConnector` for a peer one, whose group then holds the probe
// and that component's connector, not its siblings'.
template <class Signature, template <class> class Connector = SlaveConnector>
class ControlProbe : public Port {
public:
    // `behaviour` names a behaviour of the control protocol with this
    // signature; a null `control` leaves the probe unbound.
    ControlProbe(const InternedName& behaviour, Port* control) : control_(control) {
        addBehaviour(behaviour, &connector);
        connectTo(control_);
    }
    ~ControlProbe() override { disconnectFrom(control_); }

    Connector<Signature> connector;

private:
    Port* control_;
};

}  // namespace loom
