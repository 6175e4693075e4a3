/*
 * Links connectors symmetrically and gathers the bindings of a whole connected net into one list.
 * The group holding that list is built lazily: getActiveBehaviourList forms it by walking the
 * links, then fills it once for all members. Any change of links or bindings deletes the group
 * instead of patching it, and the next request builds it anew. The groups on both sides of a link
 * therefore have to be dissolved before either peer list changes.
 */
#include "framework/connect/peer_connector_base.h"

#include <iostream>
#include <iterator>

#include "framework/connect/broadcast_walk.h"

namespace loom {

PeerConnectorBase::PeerConnectorBase() = default;

PeerConnectorBase::~PeerConnectorBase() {
    // Peers hold plain pointers to this connector, so their entries have to go before it does.
    unlinkAll(false);
}

// Every change of a net (a binding, a link, a member going) starts here or
// in unlinkAll, before the group goes.
void PeerConnectorBase::changeGroup() {
    BroadcastWalk::beforeChange();
    if (group_ != nullptr)
        dissolveGroup(true);
    else
        invalidate();
}

void PeerConnectorBase::dissolveGroup(bool notifySelf) {
    PeerGroup* group = group_;
    // The members are taken out first, and each one loses its group pointer before it is
    // invalidated, so none of them still refers to the group when it is deleted.
    const std::vector<PeerConnectorBase*> members = std::move(group->members);
    for (PeerConnectorBase* member : members) {
        member->group_ = nullptr;
        if (member != this || notifySelf) member->invalidate();
    }
    delete group;
}

// The work lists are kept between calls; the group's member list is made
// once, at its final size.
void PeerConnectorBase::formGroup() {
    auto* group = new PeerGroup;
    thread_local std::vector<PeerConnectorBase*> pending;
    thread_local std::vector<PeerConnectorBase*> members;
    pending.assign(1, this);
    members.clear();
    while (!pending.empty()) {
        PeerConnectorBase* member = pending.back();
        pending.pop_back();
        // Links run both ways, so a connector is pushed again by each neighbour; this check ends
        // the walk. With A linked to B and then C, A pushes C and B, B pushes A again, that A is
        // skipped, C follows, and the members are A, B, C.
        if (member->group_ == group) continue;
        member->group_ = group;
        members.push_back(member);
        // Depth first, in list order: the first peer is visited next.
        const PeerList& peers = member->peers_;
        pending.insert(pending.end(), std::make_reverse_iterator(peers.end()),
                       std::make_reverse_iterator(peers.begin()));
    }
    group->members.assign(members.begin(), members.end());
}

// Bindings are appended in member order, which starts at the connector that formed the group. The
// pointer answered points into the group and is valid only until the group is dissolved.
const BehaviourList* PeerConnectorBase::getActiveBehaviourList() {
    if (group_ == nullptr) formGroup();
    PeerGroup& group = *group_;
    if (!group.resolved) {
        group.active.clear();
        for (const PeerConnectorBase* member : group.members) group.active.append(member->ownBindings());
        group.resolved = true;
    }
    return &group.active;
}

// Only a resolved connector's list is walked, so it has its group.
void PeerConnectorBase::appendSources(std::vector<const ConnectorBase*>& sources) const {
    sources.insert(sources.end(), group_->members.begin(), group_->members.end());
}

// The binding itself is not needed here or in the three methods below: dropping the group is
// enough, because the next resolve collects every member's own bindings again.
void PeerConnectorBase::addPrecallBinding(const Binding&) {
    changeGroup();
}
void PeerConnectorBase::removePrecallBinding(const Binding&) {
    changeGroup();
}
void PeerConnectorBase::addCallIdPrecallBinding(const Binding&) {
    changeGroup();
}
void PeerConnectorBase::removeCallIdPrecallBinding(const Binding&) {
    changeGroup();
}

// Asks no interceptor, so connectLabelled may still link a pair for which this answers false.
bool PeerConnectorBase::isCompatibleWith(Connectable* other) {
    PeerConnectorBase* peer = other != nullptr ? other->asPeerConnector() : nullptr;
    return peer != nullptr && sameDynamicType(*this, *peer);
}

bool PeerConnectorBase::connectLabelled(Connectable* other, const EdgeLabelRef& label) {
    PeerConnectorBase* peer = other != nullptr ? other->asPeerConnector() : nullptr;
    if (peer == nullptr) return false;
    const bool compatible = sameDynamicType(*this, *peer);
    Interceptor* interceptor = connectInterceptor(*peer, label);
    const int decision = interceptor != nullptr ? interceptor->onConnectPeers(label, this, peer, compatible)
                                                : defaultConnectorDecision(compatible);
    if (decision == Interceptor::kDone) return true;
    // Unlike a port, a connector takes kRefusedConnector as a refusal.
    if (decision == Interceptor::kRefusedConnector || decision == Interceptor::kRefused) return false;
    changeGroup();
    // Connecting the same pair twice leaves two entries on each side.
    peers_.push_back(peer);
    peer->changeGroup();
    peer->peers_.push_back(this);
    return true;
}

void PeerConnectorBase::forget(PeerConnectorBase* other) {
    // Repeated connects leave several entries, and a single one left behind would still join the
    // two nets.
    peers_.removeAll(other);
}

bool PeerConnectorBase::disconnect(Connectable* other) {
    PeerConnectorBase* peer = other != nullptr ? other->asPeerConnector() : nullptr;
    if (peer == nullptr) return false;
    // Only this connector's own interceptor is asked, whereas a connect asks the peer's first and
    // may fall back to the label's.
    if (interceptor() != nullptr && interceptor()->onDisconnectPeers(this, peer)) return true;
    changeGroup();
    forget(peer);
    peer->changeGroup();
    peer->forget(this);
    return true;
}

void PeerConnectorBase::unlinkAll(bool notifySelf) {
    BroadcastWalk::beforeChange();
    if (group_ != nullptr)
        dissolveGroup(notifySelf);
    else if (notifySelf)
        invalidate();
    // The walk runs over a copy, with the own list already empty. A peer linked twice appears
    // twice in it; the second round finds nothing left to forget.
    const PeerList former = peers_;
    peers_.clear();
    for (PeerConnectorBase* peer : former) {
        peer->changeGroup();
        peer->forget(this);
    }
}

void PeerConnectorBase::disconnectAll() {
    unlinkAll(true);
}

// Prints state as it stands and forms no group, so a group appears only if one was formed since
// the last change.
void PeerConnectorBase::dump() {
    std::cout << "PeerConnector: " << getHierarchicalName() << "("
              << static_cast<const void*>(static_cast<ConnectorBase*>(this)) << "), connected to "
              << peers_.size() << " peers";
    if (peers_.empty()) {
        std::cout << std::endl;
    } else {
        std::cout << ": " << std::endl;
        for (const PeerConnectorBase* peer : peers_)
            std::cout << "    " << peer->getHierarchicalName() << std::endl;
    }
    if (group_ != nullptr) {
        std::cout << "  Peer Group @" << static_cast<const void*>(group_) << std::endl;
        for (const PeerConnectorBase* member : group_->members)
            std::cout << "    " << member->getHierarchicalName() << std::endl;
    }
    if (activeListCache_ != nullptr)
        std::cout << "  Active behaviour list: " << static_cast<const void*>(activeListCache_) << " ("
                  << activeListCache_->normal.size() << " normal behaviours and "
                  << activeListCache_->callId.size() << " call id behaviours)" << std::endl;
    else
        std::cout << "  NULL active behaviour list" << std::endl;
    std::cout << "  " << normalBindings().size() << " normal local bindings" << std::endl;
    std::cout << "  " << callIdBindings().size() << " call id local bindings" << std::endl;
    std::cout << "  " << defaultBindings().size() << " default bindings" << std::endl;
}

}  // namespace loom
