// Member definitions of the typed connectors. Included only by the files
// that compile a signature's classes (ZRK_INSTANTIATE_CONNECTORS,
// connector_instances.h).
#pragma once

#include <tuple>

#include "framework/connect/broadcast_walk.h"
#include "framework/connect/connector_instances.h"

namespace loom {

// Tells ZRK_INSTANTIATE_CONNECTORS that the definitions below are visible.
inline constexpr bool kConnectorDefinitionsIncluded = true;

// The bound object is the address of this typed part, because each strategy casts its void pointer
// back to exactly this class. The address of another base of the same connector could differ, and
// the cast would then be wrong.
template <class R, class... A>
ConcreteConnectorBaseN<R(A...)>::ConcreteConnectorBaseN()
    : entry_{selfObject(), reinterpret_cast<GenericFunction>(&resolveAndCall)} {}

template <class R, class... A>
ConcreteConnectorBaseN<R(A...)>::~ConcreteConnectorBaseN() = default;

// Gives signature-independent code the address of entry_ and the strategies as generic pointers,
// so it can switch the entry without knowing R or A. The initialiser is positional, so its order
// must follow CallStrategies. A stored pointer may be called only after a cast back to its real
// type, and the forwarder's type differs from the others by its CallId parameter.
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
    // The entry has to be read after resolveCall. Read earlier, it would still name this function
    // and the call would recurse without end.
    return invokeBoundMember(connector->entry_, std::forward<A>(args)...);
}

// Each binding gets the caller's arguments afresh (a by-value class argument
// is copied for each); the last binding called gives the call's result
// (call-id behaviours come before the normal ones). The part is read from
// the walk for each binding: a behaviour may make the walk take its copy,
// and blank a binding unbound before its turn.
// Inlined into each broadcast strategy, so that the arguments stay in
// registers rather than being passed by reference through a call.
template <class R, class... A>
template <class Call>
__attribute__((always_inline)) inline void ConcreteConnectorBaseN<R(A...)>::callEach(
    const BroadcastWalk& walk, BindingList BehaviourList::*part, Call call, Result& result) {
    for (size_t i = 0; i < (walk.list().*part).size(); ++i) {
        const Binding& binding = (walk.list().*part)[i];
        // A blanked binding leaves the result alone: if two bindings return 3 and 5 and a third is
        // blanked, the broadcast returns 5. If none is called, the caller gets the
        // value-initialised result.
        if (binding.function == nullptr) continue;
        if constexpr (std::is_void_v<R>)
            call(binding);
        else
            result = call(binding);
    }
}

// Arguments go to each binding as lvalues instead of being forwarded, since a moved-from argument
// would reach the second binding empty. The cached list is dereferenced unchecked, so this
// strategy may be the entry only while activeListCache_ is set.
template <class R, class... A>
R ConcreteConnectorBaseN<R(A...)>::callNormalBehaviours(void* self, A... args) {
    auto* connector = static_cast<ConcreteConnectorBaseN*>(self);
    const BroadcastWalk walk(*connector, *connector->activeListCache_);
    Result result{};
    auto callNormal = [&](const Binding& binding) { return invokeBoundMember(binding, args...); };
    callEach(walk, &BehaviourList::normal, callNormal, result);
    if constexpr (!std::is_void_v<R>) return result;
}

// Works as callNormalBehaviours does, but walks the connector's defaults and so does not need the
// active list cache. Only the normal part of that list is called.
template <class R, class... A>
R ConcreteConnectorBaseN<R(A...)>::callDefaultBindings(void* self, A... args) {
    auto* connector = static_cast<ConcreteConnectorBaseN*>(self);
    const BroadcastWalk walk(*connector, connector->defaults());
    Result result{};
    auto callNormal = [&](const Binding& binding) { return invokeBoundMember(binding, args...); };
    callEach(walk, &BehaviourList::normal, callNormal, result);
    if constexpr (!std::is_void_v<R>) return result;
}

template <class R, class... A>
R ConcreteConnectorBaseN<R(A...)>::callWithCallIds(void* self, A... args) {
    auto* connector = static_cast<ConcreteConnectorBaseN*>(self);
    // Taken once, before any behaviour runs, so that all call-id behaviours of this broadcast see
    // the same id even if one of them calls the connector again.
    const CallId id = connector->takeCallId();
    const BroadcastWalk walk(*connector, *connector->activeListCache_);
    Result result{};
    auto callWithId = [&](const Binding& binding) {
        return reinterpret_cast<CallIdFunction>(binding.function)(binding.object, id, args...);
    };
    callEach(walk, &BehaviourList::callId, callWithId, result);
    auto callNormal = [&](const Binding& binding) { return invokeBoundMember(binding, args...); };
    // Shares `result` with the pass above: a call-id behaviour returning 1 and a normal one
    // returning 2 give 2, while without a normal one the call gives 1.
    callEach(walk, &BehaviourList::normal, callNormal, result);
    if constexpr (!std::is_void_v<R>) return result;
}

// The arguments are ignored. Once the report returns, the caller gets a value-initialised R, such
// as 0 for an integer or null for a pointer.
template <class R, class... A>
R ConcreteConnectorBaseN<R(A...)>::callUndefinedBehaviour(void* self, A...) {
    static_cast<ConcreteConnectorBaseN*>(self)->reportUndefinedCall();
    if constexpr (!std::is_void_v<R>) return R{};
}

// The call list decides the targets one at a time: next is asked again only after the previous
// target has returned. The last target called gives the result, and with no list or no target the
// result is value-initialised.
template <class R, class... A>
R ConcreteConnectorBaseN<R(A...)>::forwardToTargets(InvokeBase& point, const void* origin, CallId id,
                                                    A&... args) {
    Interceptor::CallContext context;
    context.list = point.acquireObserverList();
    context.tag = point.tag();
    context.point = &point;
    context.id = id;
    // Holds references to the arguments, not copies, and lives in this frame, so context.arguments
    // must not be kept beyond the forwarding call.
    auto arguments = std::forward_as_tuple(args...);
    context.arguments = &arguments;
    [[maybe_unused]] std::conditional_t<std::is_void_v<R>, int, R> result{};
    while (context.list) {
        InvokeBase* next = context.list->next(context);
        if (next == nullptr) break;
        // Only a connector of the same signature can be called through its entry, as the function
        // pointer is cast to that type. Any other target is reported and skipped, and the result
        // so far stands.
        auto* target = dynamic_cast<ConcreteConnectorBaseN*>(next->owner());
        if (target == nullptr) {
            reportForeignTarget();
            continue;
        }
        // Set immediately before the call that consumes it. An entry that takes no id would leave
        // it behind unconsumed.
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

// Disconnects here, not in a base destructor, because typedCallEntry still dispatches to this
// class only until this body has finished.
template <class R, class... A>
DirectedConnectorN<R(A...)>::~DirectedConnectorN() {
    disconnectAll();
}

template <class R, class... A>
TypedCallEntry DirectedConnectorN<R(A...)>::typedCallEntry() {
    return this->typedCallEntryWith(reinterpret_cast<GenericFunction>(&forwardToCallList));
}

// Copies the kind and the local-only flag, not the bindings or connections. The new connector
// starts on resolveAndCall.
template <class R, class... A>
Connectable* DirectedConnectorN<R(A...)>::clone() {
    auto* copy = new DirectedConnectorN(kind());
    copy->setLocalOnly(isLocalOnly());
    return copy;
}

template <class R, class... A>
R DirectedConnectorN<R(A...)>::forwardToCallList(void* self, CallId id, A... args) {
    // The void pointer was made from the typed base, so it must be cast back to that type first;
    // only the second cast may adjust the address to the derived connector.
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
    // Targets of a forwarded call receive this sequence, so the test keeps one peer's forwarded
    // call from being sent round the group again by the next. The call list is not consulted.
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
