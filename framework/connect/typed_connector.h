// The typed connectors: one set of classes per call signature R (A...).
//
// Every connector holds a call entry, a binding {object, thunk}. A caller
// calls the entry; while exactly one implementation is reachable the entry
// is that implementation's own binding, so the call is one indirect call and
// no connector code runs. Otherwise the entry is one of the strategies below,
// bound to the connector itself. The entry starts on `resolveAndCall`, which
// picks the strategy on the first call after any change.
//
// What depends on the signature only through these functions (choosing and
// resetting the entry, the interception observer) is ConnectorBase's,
// compiled once. Member definitions live in typed_connector_impl.h; each
// signature's classes are compiled once, by the subsystem that owns the
// protocol using it (connector_instances.h).
#pragma once

#include <cstdint>
#include <memory>
#include <type_traits>

#include "framework/connect/binding.h"
#include "framework/connect/directed_connector_base.h"
#include "framework/connect/peer_connector_base.h"

namespace loom {

// Which connector classes of a signature some file compiles: specialised by
// ZRK_DECLARE_CONNECTORS (connector_instances.h) and checked by every
// connector class, so that a signature nobody declared fails to compile
// naming it, rather than to link.
template <class Signature>
struct ConnectorInstances {
    static constexpr bool kSlave = false;
    static constexpr bool kMaster = false;
    static constexpr bool kDirected = false;
    static constexpr bool kPeer = false;
};

class BroadcastWalk;

template <class Signature>
class ConcreteConnectorBaseN;

template <class R, class... A>
class ConcreteConnectorBaseN<R(A...)> : public virtual ConnectorBase {
    static_assert(ConnectorInstances<R(A...)>::kDirected || ConnectorInstances<R(A...)>::kPeer,
                  "no connector classes declared for this signature: ZRK_DECLARE_CONNECTORS it in the "
                  "protocol's header and ZRK_INSTANTIATE_CONNECTORS it in the protocol's .cpp");

public:
    using Signature = R(A...);
    using Function = R (*)(void*, A...);
    using CallIdFunction = R (*)(void*, CallId, A...);

    ConcreteConnectorBaseN();
    ~ConcreteConnectorBaseN() override;

    // Calls the behaviour.
    R operator()(A... args) {
        return reinterpret_cast<Function>(entry_.function)(entry_.object, std::forward<A>(args)...);
    }

    // Calls a call entry (or any binding of this signature).
    static R invokeBoundMember(const Binding& entry, A... args) {
        return reinterpret_cast<Function>(entry.function)(entry.object, std::forward<A>(args)...);
    }

    const Binding& entry() const { return entry_; }
    // Set while the entry is `resolveAndCall` or `callWithCallIds`, the two
    // entries through which a call takes the current call id.
    bool takesCallId() const { return takesCallId_; }

    // Bindings checked against this signature at compile time.
    template <auto Member>
    static Binding binding(MemberClass<Member>* object) {
        static_assert(std::is_same_v<MemberSignature<Member>, Signature>,
                      "the member's signature differs from the connector's");
        return bindMember<Member>(object);
    }
    template <auto Member>
    static Binding callIdBinding(MemberClass<Member>* object) {
        static_assert(std::is_same_v<MemberSignature<Member>, R(CallId, A...)>,
                      "a call-id member takes a CallId, then the connector's arguments");
        return bindMember<Member>(object);
    }
    template <auto Member>
    static std::unique_ptr<BindingAdapter> adapter(MemberClass<Member>* object, uint32_t storedArgument) {
        static_assert(
            std::is_same_v<typename AdapterSignature<MemberSignature<Member>>::Behaviour, Signature>,
            "an adapted member takes the stored uint32_t, then the connector's arguments");
        return makeBindingAdapter<Member>(object, storedArgument);
    }

    // The strategies an entry can hold; each is called with the connector's
    // typed part as object.
    static R resolveAndCall(void* self, A... args);
    static R callNormalBehaviours(void* self, A... args);
    static R callWithCallIds(void* self, A... args);
    static R callDefaultBindings(void* self, A... args);
    static R callUndefinedBehaviour(void* self, A... args);

    // Whether the entry currently holds `strategy`.
    bool entryIs(Function strategy) const {
        return entry_.object == selfObject() &&
               entry_.function == reinterpret_cast<GenericFunction>(strategy);
    }

protected:
    // This part with a link layer's forwarder, for typedCallEntry.
    TypedCallEntry typedCallEntryWith(GenericFunction forwardToCallList);

    // Calls each target that `point`'s call list names, with the arguments
    // as received; targets taking a call id get {origin, all ones}. `id` is
    // the forwarding call's own, handed to the list.
    static R forwardToTargets(InvokeBase& point, const void* origin, CallId id, A&... args);

private:
    void* selfObject() const { return const_cast<ConcreteConnectorBaseN*>(this); }
    // What a broadcast keeps of its results (nothing for void).
    using Result = std::conditional_t<std::is_void_v<R>, int, R>;
    // Calls `call` with each binding of `part` of the walked list that is
    // not blanked; each result replaces `result`.
    template <class Call>
    static void callEach(const BroadcastWalk& walk, BindingList BehaviourList::*part, Call call,
                         Result& result);

    Binding entry_;
};

// A typed connector on the directed link layer; kind 0 master, 1 slave.
template <class Signature>
class DirectedConnectorN;

template <class R, class... A>
class DirectedConnectorN<R(A...)> : public ConcreteConnectorBaseN<R(A...)>, public DirectedConnectorBase {
    static_assert(ConnectorInstances<R(A...)>::kDirected,
                  "no slave or master connector declared for this signature (ZRK_DECLARE_CONNECTORS)");

public:
    explicit DirectedConnectorN(int32_t kind);
    ~DirectedConnectorN() override;

    Connectable* clone() override;

    // Hands a call to the connectors named by the interceptor's call list.
    static R forwardToCallList(void* self, CallId id, A... args);

protected:
    TypedCallEntry typedCallEntry() override;
};

// A typed connector on the peer link layer.
template <class Signature>
class PeerConnectorN;

template <class R, class... A>
class PeerConnectorN<R(A...)> : public ConcreteConnectorBaseN<R(A...)>, public PeerConnectorBase {
    static_assert(ConnectorInstances<R(A...)>::kPeer,
                  "no peer connector declared for this signature (ZRK_DECLARE_CONNECTORS)");

public:
    PeerConnectorN();
    ~PeerConnectorN() override;

    Connectable* clone() override;

    // As the directed form, except that a call an interceptor passed on
    // (sequence all ones) returns at once.
    static R forwardToCallList(void* self, CallId id, A... args);

protected:
    TypedCallEntry typedCallEntry() override;
};

// A behaviour that the slave side implements and the master side calls.
template <class Signature>
class SlaveConnector : public DirectedConnectorN<Signature> {
    static_assert(ConnectorInstances<Signature>::kSlave,
                  "no slave connector declared for this signature (ZRK_DECLARE_CONNECTORS)");

public:
    SlaveConnector() : DirectedConnectorN<Signature>(DirectedConnectorBase::kSlave) {}
    Connectable* clone() override { return new SlaveConnector; }
};

// A behaviour that the master side implements and the slave side calls.
template <class Signature>
class MasterConnector : public DirectedConnectorN<Signature> {
    static_assert(ConnectorInstances<Signature>::kMaster,
                  "no master connector declared for this signature (ZRK_DECLARE_CONNECTORS)");

public:
    MasterConnector() : DirectedConnectorN<Signature>(DirectedConnectorBase::kMaster) {}
    Connectable* clone() override { return new MasterConnector; }
};

// A behaviour shared by a peer group.
template <class Signature>
class PeerConnector : public PeerConnectorN<Signature> {
public:
    Connectable* clone() override { return new PeerConnector; }
};

// The per-arity names: argument types first, result type last.
template <class R>
using ConcreteConnectorBase0 = ConcreteConnectorBaseN<R()>;
template <class A1, class R>
using ConcreteConnectorBase1 = ConcreteConnectorBaseN<R(A1)>;
template <class A1, class A2, class R>
using ConcreteConnectorBase2 = ConcreteConnectorBaseN<R(A1, A2)>;
template <class A1, class A2, class A3, class R>
using ConcreteConnectorBase3 = ConcreteConnectorBaseN<R(A1, A2, A3)>;
template <class A1, class A2, class A3, class A4, class R>
using ConcreteConnectorBase4 = ConcreteConnectorBaseN<R(A1, A2, A3, A4)>;
template <class A1, class A2, class A3, class A4, class A5, class R>
using ConcreteConnectorBase5 = ConcreteConnectorBaseN<R(A1, A2, A3, A4, A5)>;

template <class R>
using DirectedConnector0 = DirectedConnectorN<R()>;
template <class A1, class R>
using DirectedConnector1 = DirectedConnectorN<R(A1)>;
template <class A1, class A2, class R>
using DirectedConnector2 = DirectedConnectorN<R(A1, A2)>;
template <class A1, class A2, class A3, class R>
using DirectedConnector3 = DirectedConnectorN<R(A1, A2, A3)>;
template <class A1, class A2, class A3, class A4, class R>
using DirectedConnector4 = DirectedConnectorN<R(A1, A2, A3, A4)>;
template <class A1, class A2, class A3, class A4, class A5, class R>
using DirectedConnector5 = DirectedConnectorN<R(A1, A2, A3, A4, A5)>;

template <class R>
using PeerConnector0 = PeerConnectorN<R()>;
template <class A1, class R>
using PeerConnector1 = PeerConnectorN<R(A1)>;
template <class A1, class A2, class R>
using PeerConnector2 = PeerConnectorN<R(A1, A2)>;

}  // namespace loom
