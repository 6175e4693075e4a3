/*
 * Keeps a connector's registered bindings and decides what a call through it reaches. Registering
 * and removing first let broadcasts in flight copy the lists they walk. Invalidating points the
 * call entry at a resolving strategy, so that the next call looks up the active list and replaces
 * the entry with a single binding or with the strategy for the case found. Fallbacks count only
 * while the active list is empty, and call ids are numbered per connector, their state made on
 * first use.
 */
#include "framework/connect/connector_base.h"

#include <algorithm>
#include <iostream>

#include "framework/connect/broadcast_walk.h"

namespace loom {

namespace {

const InternedName& unusedConnectorName() {
    static const InternedName kName("(unused connector)");
    return kName;
}

}  // namespace

ConnectorBase::ConnectorBase() : Connectable(unusedConnectorName()) {}

ConnectorBase::~ConnectorBase() {
    BroadcastWalk::connectorGone(*this);
}

ConnectorBase::RareParts::~RareParts() {
    for (BindingAdapter* adapter : adapters) delete adapter;
}

// A walk in flight takes its copy before the registry changes, and skips
// the registration removed from then on.
// Inlined: registering is most of what start-up does with connectors.
__attribute__((always_inline)) inline void ConnectorBase::registerIn(BindingList& list,
                                                                     const Binding& binding) {
    BroadcastWalk::beforeChange();
    list.push_back(binding);
}

void ConnectorBase::unregisterFrom(BindingList& list, const Binding& binding) {
    BroadcastWalk::beforeChange();
    // The slot is noted before erasing because walk copies are blanked by position: removing slot
    // 1 of three blanks the copied entry from slot 1 and renumbers the one from slot 2 to 1.
    const size_t slot = list.indexOf(binding);
    if (slot == list.size()) return;
    list.eraseAt(slot);
    BroadcastWalk::unregistered(list, slot);
}

void ConnectorBase::addBehaviourBinding(const Binding& binding) {
    registerIn(registry().own.normal, binding);
    addPrecallBinding(binding);
}

void ConnectorBase::removeBehaviourBinding(const Binding& binding) {
    unregisterFrom(registry().own.normal, binding);
    removePrecallBinding(binding);
}

void ConnectorBase::addBindingAdapter(std::unique_ptr<BindingAdapter> adapter) {
    if (!adapter) return;
    // Copied out first, since release() below leaves the unique_ptr null.
    const Binding binding = adapter->binding;
    rareRegistry().adapters.push_back(adapter.release());
    registerIn(registry().own.normal, binding);
    addPrecallBinding(binding);
}

void ConnectorBase::removeBindingAdapter(const BindingAdapter& adapter) {
    RareParts* rare = rarePartsMade();
    if (rare == nullptr) return;
    // Matched by target, not by binding: an adapter's binding points at the adapter itself, so a
    // lookalike's binding would not equal the registered one.
    auto owned = std::find_if(rare->adapters.begin(), rare->adapters.end(),
                              [&](const BindingAdapter* a) { return a->sameTarget(adapter); });
    if (owned == rare->adapters.end()) return;
    // Keeps the adapter alive until the function returns, as its binding is still read by both
    // removals below.
    const std::unique_ptr<BindingAdapter> removed(*owned);
    rare->adapters.removeFirst(removed.get());
    unregisterFrom(registry().own.normal, removed->binding);
    removePrecallBinding(removed->binding);
}

void ConnectorBase::addCallIdBindingNotify(const Binding& binding) {
    registerIn(registry().own.callId, binding);
    addCallIdPrecallBinding(binding);
}

void ConnectorBase::removeCallIdBinding(const Binding& binding) {
    unregisterFrom(registry().own.callId, binding);
    removeCallIdPrecallBinding(binding);
}

ConnectorBase::CallIds& ConnectorBase::callIds() {
    MadeOnFirstUse<CallIds>& ids = rareRegistry().callIds;
    if (ids.made() == nullptr) ids.make().current = CallId{this, 1};
    return ids.make();
}

CallId ConnectorBase::currentCallId() const {
    const CallIds* ids = rarelyRegistered().callIds.made();
    return ids != nullptr ? ids->current : CallId{this, 1};
}

CallId ConnectorBase::nextCallId() const {
    const CallIds* ids = rarelyRegistered().callIds.made();
    return CallId{this, ids != nullptr ? ids->nextSequence : 2};
}

// With current at 1 and nextSequence at 2, the caller gets 1, current becomes 2 and nextSequence
// 3. A forwarded id is therefore handed out once, after which the connector's own numbering
// resumes.
CallId ConnectorBase::takeCallId() {
    CallIds& ids = callIds();
    const CallId taken = ids.current;
    ids.current = CallId{this, ids.nextSequence++};
    return taken;
}

// Drops a forwarded id without using up a number: nextSequence 3 gives back 2. Where no ids were
// made there is nothing to restore, as currentCallId then answers 1.
void ConnectorBase::restoreCurrentCallId() {
    const RareParts* rare = rarePartsMade();
    if (CallIds* ids = rare != nullptr ? rare->callIds.made() : nullptr)
        ids->current = CallId{this, ids->nextSequence - 1};
}

void ConnectorBase::setForwardedCallId(const void* origin) {
    callIds().current = CallId{origin, CallId::kForwarded};
}

void ConnectorBase::invalidate() {
    const TypedCallEntry typed = typedCallEntry();
    activeListCache_ = nullptr;
    *typed.entry = Binding{typed.object, typed.strategies->resolveAndCall};
    takesCallId_ = true;
}

void ConnectorBase::resolveCall() {
    const TypedCallEntry typed = typedCallEntry();
    const CallStrategies& strategies = *typed.strategies;
    Binding& entry = *typed.entry;
    auto install = [&](GenericFunction strategy) { entry = Binding{typed.object, strategy}; };
    const BehaviourList* active = refreshActiveList();
    takesCallId_ = false;
    if (active != nullptr && !active->callId.empty()) {
        install(strategies.callWithCallIds);
        takesCallId_ = true;
        // Leaves before restoreCurrentCallId, so a forwarded id set before resolution survives;
        // the other outcomes reset it.
        return;
    }
    if (active != nullptr && !active->normal.empty()) {
        // One binding becomes the entry itself, so later calls reach its object without going
        // through a list; two or more need the strategy.
        if (active->normal.size() == 1)
            entry = active->normal.front();
        else
            install(strategies.callNormalBehaviours);
    } else if (!defaults().callId.empty()) {
        // Even a lone call-id fallback goes through a strategy, because its thunk expects a CallId
        // first.
        install(strategies.callDefaultBindings);
    } else if (defaults().normal.empty()) {
        install(strategies.callUndefinedBehaviour);
    } else if (defaults().normal.size() == 1) {
        entry = defaults().normal.front();
    } else {
        install(strategies.callDefaultBindings);
    }
    restoreCurrentCallId();
}

void ConnectorBase::reportUndefinedCall() {
    static const char kReport[] = "*** Call to undefined behaviour:\n";
    std::cerr.write(kReport, sizeof kReport - 1);
    std::cerr.flush();
    dump();
}

void ConnectorBase::reportForeignTarget() {
    std::cerr << "Call list named an invocation point that is not a connector of this behaviour's signature; "
                 "skipped"
              << std::endl;
}

// Not stored: removeDefaultBehaviour builds it again and relies on bindings comparing by object
// and function.
Binding ConnectorBase::observerBinding() {
    const TypedCallEntry typed = typedCallEntry();
    return Binding{typed.object, typed.forwardToCallList};
}

void ConnectorBase::addDefaultBehaviour() {
    addCallIdBindingNotify(observerBinding());
}

void ConnectorBase::removeDefaultBehaviour() {
    removeCallIdBinding(observerBinding());
}

// A cached list is valid while the connector is resolved: every change that
// could alter it (a binding, a link, a group) resets the cache or the flag.
const BehaviourList* ConnectorBase::refreshActiveList() {
    if (resolved_ && activeListCache_ != nullptr) return activeListCache_;
    activeListCache_ = resolveBindings();
    return activeListCache_;
}

void ConnectorBase::refreshAfterDefaultChange() {
    const BehaviourList* active = refreshActiveList();
    // With a non-empty active list no fallback is reached, so the installed entry still holds and
    // is kept.
    if (active == nullptr || active->empty()) invalidate();
}

void ConnectorBase::addDefaultBinding(const Binding& binding) {
    registerIn(rareRegistry().defaults.normal, binding);
    refreshAfterDefaultChange();
}

void ConnectorBase::removeDefaultBinding(const Binding& binding) {
    unregisterFrom(rareRegistry().defaults.normal, binding);
    refreshAfterDefaultChange();
}

// Unlike isImplemented this counts fallbacks: a connector with only a fallback is neither unbound
// nor implemented.
bool ConnectorBase::isUnbound() {
    const BehaviourList* active = refreshActiveList();
    if (active != nullptr && !active->empty()) return false;
    const RareParts* rare = rarePartsMade();
    return rare == nullptr || rare->defaults.empty();
}

bool ConnectorBase::isImplemented() {
    const BehaviourList* active = refreshActiveList();
    return active != nullptr && !active->empty();
}

}  // namespace loom
