// Where a port class keeps "getValue", for the rig's probes and drivers that
// serve protocols with and without it.
#pragma once

#include <type_traits>
#include <utility>

namespace periph_rig {

template <class Port, class = void>
struct HasConnectorGetValue : std::false_type {};
template <class Port>
struct HasConnectorGetValue<Port, std::void_t<decltype(std::declval<Port&>().connector.getValue)>>
    : std::true_type {};

// loom::StateSignal keeps "getValue" apart from the signal's connectors.
template <class Port, class = void>
struct HasStateGetValue : std::false_type {};
template <class Port>
struct HasStateGetValue<Port, std::void_t<decltype(std::declval<Port&>().stateConnector.getValue)>>
    : std::true_type {};

template <class Port>
constexpr bool kHasGetValue = HasConnectorGetValue<Port>::value || HasStateGetValue<Port>::value;

// The "getValue" connector of a port that has one.
template <class Port>
auto& getValueOf(Port& port) {
    if constexpr (HasStateGetValue<Port>::value)
        return port.stateConnector.getValue;
    else
        return port.connector.getValue;
}

}  // namespace periph_rig
