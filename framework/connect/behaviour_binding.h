// Small helpers that bind member functions and fallbacks to typed connectors.
#pragma once

#include "framework/connect/typed_connector.h"

namespace loom {

// Binds `Member` of `object` as an implementation of the connector's behaviour.
template <auto Member, class Connector>
void bindBehaviour(Connector& connector, MemberClass<Member>* object) {
    connector.addBehaviourBinding(Connector::template binding<Member>(object));
}

// A fallback that answers the neutral value of its result type.
template <class R, class... A>
R answerNeutral(void*, A...) {
    return R();
}

// Registers that fallback: it runs only while nothing connected implements
// the behaviour.
template <class R, class... A>
void addNeutralFallback(void* owner, ConcreteConnectorBaseN<R(A...)>& connector) {
    connector.addDefaultBinding(Binding{owner, reinterpret_cast<GenericFunction>(&answerNeutral<R, A...>)});
}

}  // namespace loom
