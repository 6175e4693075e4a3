// The virtual base of every connector: the registry of bindings, the cached
// active behaviour list and the call identities. Most connectors of a board
// are never bound, so the registry is made with the first registration and
// an unbound connector carries one pointer for it.
#pragma once

#include <memory>
#include <vector>

#include "framework/connect/behaviour_list.h"
#include "framework/connect/connectable.h"
#include "framework/connect/made_on_first_use.h"

namespace loom {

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
    // Resets the typed call entry and clears the active list cache.
    virtual void invalidate() = 0;
    // The list a call through this connector must reach, rebuilt when stale.
    virtual const BehaviourList* resolveBindings() = 0;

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

    const BindingList& normalBindings() const { return registered().normal; }
    const BindingList& callIdBindings() const { return registered().callId; }
    const BindingList& defaultBindings() const { return registered().defaults.normal; }
    const BindingList& callIdDefaultBindings() const { return registered().defaults.callId; }
    size_t adapterCount() const { return registered().adapters.size(); }
    const BehaviourList* activeListCache() const { return activeListCache_; }
    CallId currentCallId() const { return currentCallId_; }
    // The id the next call-id call takes: this connector and its sequence.
    CallId nextCallId() const { return CallId{this, nextSequence_}; }
    // Set while a broadcast strategy runs through its bindings.
    bool isCalling() const { return calling_; }

protected:
    // Sets the calling flag for the lifetime of a broadcast.
    class CallingScope {
    public:
        explicit CallingScope(ConnectorBase& connector) : connector_(connector) {
            connector_.calling_ = true;
        }
        ~CallingScope() { connector_.calling_ = false; }
        CallingScope(const CallingScope&) = delete;
        CallingScope& operator=(const CallingScope&) = delete;

    private:
        ConnectorBase& connector_;
    };

    // Resolves, caches the result and answers it.
    const BehaviourList* refreshActiveList();
    // callId: defaults that take an id (nothing adds to it; it is tested).
    const BehaviourList& defaults() const { return registered().defaults; }

    const BehaviourList* activeListCache_ = nullptr;
    CallId currentCallId_;
    uint64_t nextSequence_ = 2;
    bool calling_ = false;
    // Kept here for the typed part, which reads it (ConcreteConnectorBaseN):
    // beside the flag above it takes no room of its own.
    bool takesCallId_ = true;

private:
    struct Registry {
        BindingList callId;
        BindingList normal;
        std::vector<std::unique_ptr<BindingAdapter>> adapters;
        BehaviourList defaults;
    };

    Registry& registry() { return registry_.make(); }
    const Registry& registered() const { return registry_.view(); }
    void refreshAfterDefaultChange();

    MadeOnFirstUse<Registry> registry_;
};

}  // namespace loom
