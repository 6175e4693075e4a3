// Member definitions of the typed connectors. Included only by the files
// that compile a signature's classes (ZRK_INSTANTIATE_CONNECTORS,
// connector_instances.h).
#pragma once

#include <tuple>

#include "framework/connect/connector_instances.h"

namespace loom {

// Tells ZRK_INSTANTIATE_CONNECTORS that the definitions below are visible.
inline constexpr bool kConnectorDefinitionsIncluded = true;

template <class R, class... A>
ConcreteConnectorBaseN<R(A...)>::ConcreteConnectorBaseN()
    : entry_{selfObject(), reinterpret_cast<GenericFunction>(&resolveAndCall)} {}

template <class R, class... A>
ConcreteConnectorBaseN<R(A...)>::~ConcreteConnectorBaseN() = default;

template <class R, class... A>
TypedCallEntry ConcreteConnectorBaseN<R(A...)>::typedCallEntryWith(GenericFunction forwardToCallList) {
    // Address constants only: the compiler fills the table in, with no guard.
    static const CallStrategies kStrategies{reinterpret_cast<GenericFunction>(&resolveAndCall),
                                            reinterpret_cast<GenericFunction>(&callNormalBehaviours),
                                            reinterpret_cast<GenericFunction>(&callWithCallIds),
                                            reinterpret_cast<GenericFunction>(&callDefaultBindings),
                                            reinterpret_cast<GenericFunction>(&callUndefinedBehaviour)};
    return TypedCallEntry{selfObject(), &entry_, &kStrategies, forwardToCallList};
}

template <class R, class... A>
R ConcreteConnectorBaseN<R(A...)>::resolveAndCall(void* self, A... args) {
    auto* connector = static_cast<ConcreteConnectorBaseN*>(self);
    connector->resolveCall();
    return invokeBoundMember(connector->entry_, std::forward<A>(args)...);
}

// Each binding gets the caller's arguments afresh (a by-value class argument
// is copied for each); the last binding's result is the call's result.
// Inlined into each broadcast strategy, so that the arguments stay in
// registers rather than being passed by reference through a call.
template <class R, class... A>
template <class List>
__attribute__((always_inline)) inline R ConcreteConnectorBaseN<R(A...)>::callEach(const List& list,
                                                                                  A&... args) {
    if constexpr (std::is_void_v<R>) {
        for (size_t i = 0; i < list.size(); ++i) invokeBoundMember(list[i], args...);
    } else {
        R result{};
        for (size_t i = 0; i < list.size(); ++i) result = invokeBoundMember(list[i], args...);
        return result;
    }
}

template <class R, class... A>
R ConcreteConnectorBaseN<R(A...)>::callNormalBehaviours(void* self, A... args) {
    auto* connector = static_cast<ConcreteConnectorBaseN*>(self);
    const CallingScope calling(*connector);
    return callEach(connector->activeListCache_->normal, args...);
}

template <class R, class... A>
R ConcreteConnectorBaseN<R(A...)>::callDefaultBindings(void* self, A... args) {
    auto* connector = static_cast<ConcreteConnectorBaseN*>(self);
    const CallingScope calling(*connector);
    return callEach(connector->defaults().normal, args...);
}

template <class R, class... A>
R ConcreteConnectorBaseN<R(A...)>::callWithCallIds(void* self, A... args) {
    auto* connector = static_cast<ConcreteConnectorBaseN*>(self);
    const CallId id = connector->takeCallId();
    const CallingScope calling(*connector);
    const BehaviourList& active = *connector->activeListCache_;
    auto callWithId = [&](const Binding& binding) {
        return reinterpret_cast<CallIdFunction>(binding.function)(binding.object, id, args...);
    };
    if constexpr (std::is_void_v<R>) {
        for (size_t i = 0; i < active.callId.size(); ++i) callWithId(active.callId[i]);
        callEach(active.normal, args...);
    } else {
        R result{};
        for (size_t i = 0; i < active.callId.size(); ++i) result = callWithId(active.callId[i]);
        if (!active.normal.empty()) result = callEach(active.normal, args...);
        return result;
    }
}

template <class R, class... A>
R ConcreteConnectorBaseN<R(A...)>::callUndefinedBehaviour(void* self, A...) {
    static_cast<ConcreteConnectorBaseN*>(self)->reportUndefinedCall();
    if constexpr (!std::is_void_v<R>) return R{};
}

template <class R, class... A>
R ConcreteConnectorBaseN<R(A...)>::forwardToTargets(InvokeBase& point, const void* origin, CallId id,
                                                    A&... args) {
    Interceptor::CallContext context;
    context.list = point.acquireObserverList();
    context.tag = point.tag();
    context.point = &point;
    context.id = id;
    auto arguments = std::forward_as_tuple(args...);
    context.arguments = &arguments;
    [[maybe_unused]] std::conditional_t<std::is_void_v<R>, int, R> result{};
    while (context.list) {
        InvokeBase* next = context.list->next(context);
        if (next == nullptr) break;
        auto* target = dynamic_cast<ConcreteConnectorBaseN*>(next->owner());
        if (target == nullptr) {
            reportForeignTarget();
            continue;
        }
        if (target->takesCallId_) target->setForwardedCallId(origin);
        if constexpr (std::is_void_v<R>)
            invokeBoundMember(target->entry_, args...);
        else
            result = invokeBoundMember(target->entry_, args...);
    }
    if constexpr (!std::is_void_v<R>) return result;
}

template <class R, class... A>
DirectedConnectorN<R(A...)>::DirectedConnectorN(int32_t kind) : DirectedConnectorBase(kind) {}

template <class R, class... A>
DirectedConnectorN<R(A...)>::~DirectedConnectorN() {
    disconnectAll();
}

template <class R, class... A>
TypedCallEntry DirectedConnectorN<R(A...)>::typedCallEntry() {
    return this->typedCallEntryWith(reinterpret_cast<GenericFunction>(&forwardToCallList));
}

template <class R, class... A>
Connectable* DirectedConnectorN<R(A...)>::clone() {
    auto* copy = new DirectedConnectorN(kind());
    copy->setLocalOnly(isLocalOnly());
    return copy;
}

template <class R, class... A>
R DirectedConnectorN<R(A...)>::forwardToCallList(void* self, CallId id, A... args) {
    auto* connector = static_cast<DirectedConnectorN*>(static_cast<ConcreteConnectorBaseN<R(A...)>*>(self));
    InvokeBase& point = *connector;
    return ConcreteConnectorBaseN<R(A...)>::forwardToTargets(point, point.identity(), id, args...);
}

template <class R, class... A>
PeerConnectorN<R(A...)>::PeerConnectorN() = default;

template <class R, class... A>
PeerConnectorN<R(A...)>::~PeerConnectorN() {
    disconnectAll();
}

template <class R, class... A>
TypedCallEntry PeerConnectorN<R(A...)>::typedCallEntry() {
    return this->typedCallEntryWith(reinterpret_cast<GenericFunction>(&forwardToCallList));
}

template <class R, class... A>
Connectable* PeerConnectorN<R(A...)>::clone() {
    return new PeerConnectorN;
}

template <class R, class... A>
R PeerConnectorN<R(A...)>::forwardToCallList(void* self, CallId id, A... args) {
    if (id.sequence == CallId::kForwarded) {
        if constexpr (std::is_void_v<R>)
            return;
        else
            return R{};
    }
    auto* connector = static_cast<PeerConnectorN*>(static_cast<ConcreteConnectorBaseN<R(A...)>*>(self));
    return ConcreteConnectorBaseN<R(A...)>::forwardToTargets(*connector, nullptr, id, args...);
}

}  // namespace loom
