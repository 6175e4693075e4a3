// The virtual base of every connector: the registry of bindings, the cached
// active behaviour list and the call identities. Most connectors of a board
// are never bound, so the registry is made with the first registration and
// an unbound connector carries one pointer for it. A bound one nearly always
// has its own bindings only: the defaults, adapters, call identities (which
// only call-id behaviours need) and joined list are made inside it on first
// use.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "framework/connect/behaviour_list.h"
#include "framework/connect/connectable.h"
#include "framework/connect/made_on_first_use.h"

namespace loom {

// The strategies a typed connector's call entry can hold, untyped.
struct CallStrategies {
    GenericFunction resolveAndCall;
    GenericFunction callNormalBehaviours;
    GenericFunction callWithCallIds;
    GenericFunction callDefaultBindings;
    GenericFunction callUndefinedBehaviour;
};

// A typed connector's part as choosing its call entry sees it: the object
// every strategy is bound to, the entry, the strategies of its signature and
// the link layer's call-id function that hands an intercepted call on.
struct TypedCallEntry {
    void* object;
    Binding* entry;
    const CallStrategies* strategies;
    GenericFunction forwardToCallList;
};

class ConnectorBase : public Connectable {
public:
    ConnectorBase();
    ~ConnectorBase() override;

    // Notifications after the registry changed; the link layers keep their
    // resolved lists correct through them.
    virtual void addPrecallBinding(const Binding& binding) = 0;
    virtual void removePrecallBinding(const Binding& binding) = 0;
    virtual void addCallIdPrecallBinding(const Binding& binding) = 0;
    virtual void removeCallIdPrecallBinding(const Binding& binding) = 0;
    // Resets the typed call entry to `resolveAndCall` and clears the active
    // list cache.
    void invalidate();
    // Chooses the typed call entry from the active behaviour list and the
    // defaults.
    void resolveCall();
    // The interception observer binding {typed part, forwardToCallList}.
    void addDefaultBehaviour() override;
    void removeDefaultBehaviour() override;
    // The list a call through this connector must reach, rebuilt when stale.
    virtual const BehaviourList* resolveBindings() = 0;
    // The connectors whose own bindings, one after the other, make that list
    // while it is resolved.
    virtual void appendSources(std::vector<const ConnectorBase*>& sources) const = 0;

    void addBehaviourBinding(const Binding& binding);
    void removeBehaviourBinding(const Binding& binding);
    // Takes ownership; the adapter's binding joins the normal bindings.
    void addBindingAdapter(std::unique_ptr<BindingAdapter> adapter);
    // Removes (and deletes) the first owned adapter with the same target.
    void removeBindingAdapter(const BindingAdapter& adapter);
    void addCallIdBindingNotify(const Binding& binding);
    void removeCallIdBinding(const Binding& binding);
    // Implementations the port supplies itself, used while nothing else is
    // reachable.
    void addDefaultBinding(const Binding& binding);
    void removeDefaultBinding(const Binding& binding);
    // Nothing reachable and no default: optional behaviours are skipped.
    bool isUnbound();
    // Something reachable implements the behaviour, a fallback not counted
    // (a value port with a neutral fallback is never unbound, but is
    // unconnected until this holds).
    bool isImplemented();

    const BindingList& normalBindings() const { return registered().own.normal; }
    const BindingList& callIdBindings() const { return registered().own.callId; }
    const BindingList& defaultBindings() const { return rarelyRegistered().defaults.normal; }
    const BindingList& callIdDefaultBindings() const { return rarelyRegistered().defaults.callId; }
    size_t adapterCount() const { return rarelyRegistered().adapters.size(); }
    const BehaviourList* activeListCache() const { return activeListCache_; }
    CallId currentCallId() const;
    // The id the next call-id call takes: this connector and its sequence.
    CallId nextCallId() const;
    // Set while a broadcast strategy runs through its bindings.
    bool isCalling() const { return calling_; }

protected:
    // The typed part's (ConcreteConnectorBaseN's link-layer classes).
    virtual TypedCallEntry typedCallEntry() = 0;

    // The typed part's reports: a call that nothing implements, and a
    // call-list target of another signature, which is skipped.
    void reportUndefinedCall();
    static void reportForeignTarget();

    // Resolves, caches the result and answers it.
    const BehaviourList* refreshActiveList();
    // The bindings registered here (normal ones and adapters'), in order.
    const BehaviourList& ownBindings() const { return registered().own; }
    // callId: defaults that take an id (nothing adds to it; it is tested).
    const BehaviourList& defaults() const { return rarelyRegistered().defaults; }
    // Room for a link layer's active list when it joins several lists; made
    // on first use and kept while the connector lives.
    BehaviourList& joinedList() { return rareRegistry().joined.make(); }

    // The id a call-id call hands on; the next call takes the next one.
    CallId takeCallId();
    // After a resolution: the current id is the last one taken again.
    void restoreCurrentCallId();
    // A call passed on by an interceptor: {origin, CallId::kForwarded}.
    void setForwardedCallId(const void* origin);

    const BehaviourList* activeListCache_ = nullptr;
    // The flags of this base, of the typed part and of the directed link
    // layer, kept together in one word here. `calling_` and `copied_` are
    // the broadcasts' (BroadcastWalk).
    bool calling_ = false;
    // A walk took a copy of this connector's bindings, or a copy of its own
    // through this connector (BroadcastWalk).
    mutable bool copied_ = false;
    // The typed part's (ConcreteConnectorBaseN).
    bool takesCallId_ = true;
    // The directed link layer's (DirectedConnectorBase).
    int8_t kind_ = 0;
    bool localOnly_ = false;
    bool resolved_ = true;

private:
    struct CallIds {
        CallId current;
        uint64_t nextSequence = 2;
    };
    // What few connectors have: defaults, adapters, call identities and a
    // joined list.
    struct RareParts {
        BehaviourList defaults;
        // Owned; each one's binding is among the normal bindings.
        SmallList<BindingAdapter*> adapters;
        MadeOnFirstUse<CallIds> callIds;
        MadeOnFirstUse<BehaviourList> joined;

        ~RareParts();
    };
    // A bound connector's: its own bindings, and the rare parts once needed.
    struct Registry {
        BehaviourList own;
        MadeOnFirstUse<RareParts> rare;
    };

    Registry& registry() { return registry_.make(); }
    const Registry& registered() const { return registry_.view(); }
    RareParts& rareRegistry() { return registry().rare.make(); }
    const RareParts& rarelyRegistered() const { return registered().rare.view(); }
    // The rare parts, or null while none were made.
    RareParts* rarePartsMade() const {
        const Registry* own = registry_.made();
        return own != nullptr ? own->rare.made() : nullptr;
    }
    friend class BroadcastWalk;

    CallIds& callIds();
    // Registers `binding` in `list`, one of this connector's registries.
    // Inline, and defined where the bindings are registered.
    static inline void registerIn(BindingList& list, const Binding& binding);
    // Removes the first registration equal to `binding` from `list`.
    static void unregisterFrom(BindingList& list, const Binding& binding);
    void refreshAfterDefaultChange();
    Binding observerBinding();

    MadeOnFirstUse<Registry> registry_;
};

}  // namespace loom
