/*
 * Defines the constructors and destructors of the signal and value ports; each constructor
 * installs the member layout, then the protocol name, then any default binding.
 */
#include "framework/protocol/signal_port.h"

namespace loom {

ZRK_DEFINE_PORT(Signal, ZRK_LOOM_SIGNAL, "VELK::loom.Signal",
                connector.setValue.addDefaultBinding(
                    decltype(connector.setValue)::binding<&Signal::defaultSetValue>(this));)

// The signal's behaviours, then "getValue".
StateSignal::StateSignal() {
    // Never destroyed, as every port class's layout.
    static const auto& kLayout = *new MemberLayout(
        *this, {ZRK_LOOM_SIGNAL(ZRK_LAYOUT_MEMBER, ){"getValue", &stateConnector.getValue}});
    // Signal's constructor has already installed a layout with setValue alone, so this whole list
    // has to name setValue again beside getValue.
    useMemberLayout(kLayout);
    ZRK_SET_PROTOCOL_NAME("VELK::loom.StateSignal")
}

StateSignal::~StateSignal() = default;

// ValueStatePort64 adds no fallback, unlike the two set-only ports.
ZRK_DEFINE_PORT(ValuePort, ZRK_LOOM_VALUE, "", addNeutralFallback(this, connector.setValue);)
ZRK_DEFINE_PORT(ValuePort64, ZRK_LOOM_VALUE64, "", addNeutralFallback(this, connector.setValue);)
ZRK_DEFINE_PORT(ValueStatePort64, ZRK_VALUE_STATE_64, "")

}  // namespace loom
