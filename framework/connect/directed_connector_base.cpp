#include "framework/connect/directed_connector_base.h"

#include <algorithm>
#include <iostream>
#include <vector>

#include "framework/connect/broadcast_walk.h"

namespace loom {

namespace {

using LinkList = DirectedConnectorBase::LinkList;

const BehaviourList kNoBehaviours;

// Where the last teardown found its connector in a partner's list, looked
// at first by the next one. The connectors of a port are linked one after
// another to partners that were linked alike, and go one after another, so
// each is often where the last one was, away from either end of a long list.
thread_local std::size_t lastUnlinkedAt = 0;

void dumpLinks(LinkList links, const char* what) {
    std::cout << links.size() << what;
    if (links.empty()) {
        std::cout << std::endl;
        return;
    }
    std::cout << ": " << std::endl;
    for (const DirectedConnectorBase* link : links)
        std::cout << "    " << link->getHierarchicalName() << std::endl;
}

}  // namespace

// A new connector is stale: its call entry starts on `resolveAndCall` and it
// has no cached list, so nothing is reset when its first binding or link
// marks it stale.
DirectedConnectorBase::DirectedConnectorBase(int32_t kind) {
    kind_ = static_cast<int8_t>(kind);
    resolved_ = false;
}

DirectedConnectorBase::~DirectedConnectorBase() {
    unlinkAll(false);
}

void DirectedConnectorBase::markResolvedStale() {
    resolved_ = false;
    for (DirectedConnectorBase* dependent : dependents())
        if (!dependent->localOnly_ && dependent->resolved_) dependent->markResolvedStale();
    invalidate();
}

// A resolved connector's list is its cache; the cache is also reset alone
// (the typed part's invalidate), and then the list is made again.
const BehaviourList* DirectedConnectorBase::getActiveBehaviourList() {
    if (!resolved_ || activeListCache_ == nullptr) {
        activeListCache_ = resolve();
        resolved_ = true;
    }
    return activeListCache_;
}

// A list a call walks (every call-id list, two normal bindings or more) is
// a joined copy, made again at the next resolve; a call that walks it while
// that happens walks its own copy (BroadcastWalk). A list of one normal
// binding is never walked, and is the connector's own.
const BehaviourList* DirectedConnectorBase::resolve() {
    const BehaviourList& bound = ownBindings();
    const size_t follows = localOnly_ ? 0 : followed().size();
    const bool walked = !bound.callId.empty() || bound.normal.size() > 1;
    if (follows == 0 && !walked) return bound.empty() ? &kNoBehaviours : &bound;
    if (bound.empty() && follows == 1) return followed().front()->getActiveBehaviourList();
    BehaviourList& joined = joinedList();
    joined.clear();
    joined.append(bound);
    for (size_t i = 0; i < follows; ++i) joined.append(*followed()[i]->getActiveBehaviourList());
    return &joined;
}

// In the order resolve() joins them.
void DirectedConnectorBase::appendSources(std::vector<const ConnectorBase*>& sources) const {
    sources.push_back(this);
    if (localOnly_) return;
    for (const DirectedConnectorBase* source : followed())
        source->DirectedConnectorBase::appendSources(sources);
}

// The precall bindings are the registry's own: a change there only makes
// this connector and its dependents stale.
void DirectedConnectorBase::addPrecallBinding(const Binding&) {
    markStale();
}

void DirectedConnectorBase::removePrecallBinding(const Binding&) {
    markStale();
}

void DirectedConnectorBase::addCallIdPrecallBinding(const Binding&) {
    markStale();
}

void DirectedConnectorBase::removeCallIdPrecallBinding(const Binding&) {
    markStale();
}

bool DirectedConnectorBase::isCompatibleWith(Connectable* other) {
    DirectedConnectorBase* peer = other != nullptr ? other->asDirectedConnector() : nullptr;
    return peer != nullptr && sameDynamicType(*this, *peer) && peer->kind_ == kind_;
}

namespace {

// A walk from `from` over the followed links (`followedOf`) to `target`.
// They form no cycle, so the walk ends without remembering where it was; it
// remembers the connectors with more than one dependent (`reachedTwice`),
// the only ones it can reach twice, so that it crosses a shared part of the
// graph once. The work lists are kept between calls.
template <class Followed, class ReachedTwice>
bool walkReaches(const DirectedConnectorBase* from, const DirectedConnectorBase* target, Followed followedOf,
                 ReachedTwice reachedTwice) {
    thread_local std::vector<const DirectedConnectorBase*> pending;
    thread_local std::vector<const DirectedConnectorBase*> shared;
    pending.assign(1, from);
    shared.clear();
    while (!pending.empty()) {
        const DirectedConnectorBase* current = pending.back();
        pending.pop_back();
        if (current == target) return true;
        if (reachedTwice(current)) {
            if (std::find(shared.begin(), shared.end(), current) != shared.end()) continue;
            shared.push_back(current);
        }
        const LinkList next = followedOf(current);
        pending.insert(pending.end(), next.begin(), next.end());
    }
    return false;
}

}  // namespace

// The walk arrives at `target` over a link that follows it. Inlined into
// the cycle check of each link: for nearly every link a board makes, one
// end has no link yet on the side the walk would take, and nothing walks.
__attribute__((always_inline)) inline bool DirectedConnectorBase::resolutionReaches(
    const DirectedConnectorBase* target) const {
    if (this == target) return true;
    if (followed().empty() || target->dependents().empty()) return false;
    return walkReaches(
        this, target, [](const DirectedConnectorBase* current) { return current->followed(); },
        [](const DirectedConnectorBase* current) { return current->dependents().size() > 1; });
}

__attribute__((always_inline)) inline bool DirectedConnectorBase::wouldCloseCycle(
    const DirectedConnectorBase* other) const {
    // The link makes a slave connector follow `other` and a master-kind
    // `other` follow this connector; each new edge closes a cycle when the
    // graph after the link leads from its end back to its start.
    const bool thisFollows = kind_ == kSlave;
    const bool otherFollows = other->kind_ == kMaster;
    if (thisFollows && otherFollows) return true;  // the two new edges form the cycle themselves
    if (thisFollows) return other->resolutionReaches(this);
    return otherFollows && resolutionReaches(other);
}

bool DirectedConnectorBase::connectLabelled(Connectable* other, const EdgeLabelRef& label) {
    DirectedConnectorBase* peer = other != nullptr ? other->asDirectedConnector() : nullptr;
    if (peer == nullptr) return false;
    const bool compatible = sameDynamicType(*this, *peer) && peer->kind_ == kind_;
    Interceptor* interceptor = connectInterceptor(*peer, label);
    const int decision = interceptor != nullptr
                             ? interceptor->onConnectDirected(label, this, peer, compatible)
                             : defaultConnectorDecision(compatible);
    if (decision == Interceptor::kDone) return true;
    if (decision == Interceptor::kRefusedConnector || decision == Interceptor::kRefused) return false;
    if (wouldCloseCycle(peer)) {
        std::cerr << "Refused to link connector " << getHierarchicalName() << " to "
                  << peer->getHierarchicalName() << ": the link would close a cycle of connectors"
                  << std::endl;
        return false;
    }
    BroadcastWalk::beforeChange();
    links_.push_back(kTo, peer);
    peer->links_.push_back(kFrom, this);
    DirectedConnectorBase* changed = kind_ == kMaster ? peer : this;
    if (!changed->localOnly_) changed->markStale();
    return true;
}

bool DirectedConnectorBase::disconnect(Connectable* other) {
    DirectedConnectorBase* peer = other != nullptr ? other->asDirectedConnector() : nullptr;
    if (peer == nullptr) return false;
    if (interceptor() != nullptr && interceptor()->onDisconnectDirected(this, peer)) return true;
    BroadcastWalk::beforeChange();
    const size_t removed = links_.removeAll(kTo, peer);
    for (size_t i = 0; i < removed; ++i) peer->links_.removeFirst(kFrom, this);
    DirectedConnectorBase* changed = kind_ == kMaster ? peer : this;
    if (!changed->localOnly_) changed->markStale();
    return true;
}

// A partner holds this connector once per link between the two, and every
// copy goes: which one each removal takes does not matter.
void DirectedConnectorBase::unlinkAll(bool notifySelf) {
    BroadcastWalk::beforeChange();
    if (!notifySelf) resolved_ = false;  // keeps the partners' invalidation from reaching back here
    for (DirectedConnectorBase* master : connectedFrom()) {
        lastUnlinkedAt = master->links_.removeNear(kTo, this, lastUnlinkedAt);
        if (kind_ == kSlave && !master->localOnly_) master->markStale();
    }
    for (DirectedConnectorBase* slave : connectedTo()) {
        lastUnlinkedAt = slave->links_.removeNear(kFrom, this, lastUnlinkedAt);
        if (kind_ == kMaster && !slave->localOnly_) slave->markStale();
    }
    links_.clear();
    if (notifySelf) markStale();
}

void DirectedConnectorBase::disconnectAll() {
    if (interceptor() != nullptr) interceptor()->onDisconnectAll(identity());
    unlinkAll(true);
}

void DirectedConnectorBase::setLocalOnly(bool localOnly) {
    BroadcastWalk::beforeChange();
    localOnly_ = localOnly;
    markStale();
    if (interceptor() != nullptr) interceptor()->onLocalOnlyChanged(*this, localOnly);
}

void DirectedConnectorBase::dump() {
    std::cout << (kind_ == kMaster ? "MasterConnector: " : "SlaveConnector:  ") << getHierarchicalName()
              << "(" << static_cast<const void*>(static_cast<ConnectorBase*>(this)) << "), "
              << (localOnly_ ? "local" : "not local") << ", connected to ";
    dumpLinks(connectedTo(), " slaves");
    std::cout << "  connected from ";
    dumpLinks(connectedFrom(), " masters");
    std::cout << "Active behaviour list @" << static_cast<const void*>(activeListCache_) << ": ";
    if (activeListCache_ != nullptr) {
        std::cout << activeListCache_->normal.size() << " normal behaviours" << std::endl;
        std::cout << activeListCache_->callId.size() << " call id behaviours" << std::endl;
    } else {
        std::cout << "0 behaviours" << std::endl;
    }
    std::cout << ownBindings().normal.size() << " normal precall bindings" << std::endl;
    std::cout << ownBindings().callId.size() << " normal precall bindings" << std::endl;
}

}  // namespace loom
