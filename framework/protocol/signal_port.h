// The framework's single-bit signal ports and 32-bit and 64-bit value ports.
// Each carries the peer behaviour "setValue" with a do-nothing default, so a
// port left unconnected ignores new values; the state signal adds "getValue".
#pragma once

#include "framework/protocol/protocol_generator.h"
#include "framework/protocol/signal_protocols.h"  // ZRK_VALUE_STATE_64

#define ZRK_LOOM_SIGNAL(B, C) B(C, peer, setValue, void, (loom::SignalState))
#define ZRK_LOOM_VALUE(B, C) B(C, peer, setValue, void, (unsigned int))
#define ZRK_LOOM_VALUE64(B, C) B(C, peer, setValue, void, (unsigned long))

namespace loom {

// "VELK::loom.Signal": the level of one line, shared by every port bound to
// it. The port neither stores nor interprets the level.
class Signal : public Port {
public:
    // Asserted (0) sets the line, Released (1) clears it.
    using State = SignalState;

    Signal();
    ~Signal() override;

    // The default implementation of "setValue": ignores the level.
    void defaultSetValue(State) {}

    ZRK_CONNECTORS(ZRK_LOOM_SIGNAL)
};

// "VELK::loom.StateSignal": a signal whose level can be read back. Whichever
// port of the line binds "getValue" (normally the one that keeps the level)
// answers it; the port itself stores nothing and has no default for it.
class StateSignal : public Signal {
public:
    StateSignal();
    ~StateSignal() override;

    struct StateConnectors {
        PeerConnector<State()> getValue;
    };
    StateConnectors stateConnector;
};

// A 32-bit value port without protocol name.
ZRK_PORT_CLASS(ValuePort, ZRK_LOOM_VALUE)
// The same with one 64-bit value.
ZRK_PORT_CLASS(ValuePort64, ZRK_LOOM_VALUE64)
// A 64-bit value that either side can set and read back: "setValue" and
// "getValue", each answered by whichever bound port implements it.
ZRK_PORT_CLASS(ValueStatePort64, ZRK_VALUE_STATE_64)

}  // namespace loom
