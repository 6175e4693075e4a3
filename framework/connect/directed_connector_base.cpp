#include "framework/connect/directed_connector_base.h"

#include <algorithm>
#include <iostream>

namespace loom {

namespace {

using Links = std::vector<DirectedConnectorBase*>;

void removeOne(Links& links, const DirectedConnectorBase* connector) {
    auto found = std::find(links.begin(), links.end(), connector);
    if (found != links.end()) links.erase(found);
}

size_t removeAll(Links& links, const DirectedConnectorBase* connector) {
    const size_t before = links.size();
    links.erase(std::remove(links.begin(), links.end(), connector), links.end());
    return before - links.size();
}

void dumpLinks(const Links& links, const char* what) {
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

DirectedConnectorBase::DirectedConnectorBase(int32_t kind)
    : InvokeBase(static_cast<ConnectorBase*>(this)), kind_(kind) {}

DirectedConnectorBase::~DirectedConnectorBase() {
    unlinkAll(false);
}

const Links& DirectedConnectorBase::followed() const {
    return kind_ == kSlave ? linked().to : linked().from;
}

const Links& DirectedConnectorBase::dependents() const {
    return kind_ == kSlave ? linked().from : linked().to;
}

void DirectedConnectorBase::markStale() {
    if (!resolved_) return;
    resolved_ = false;
    for (DirectedConnectorBase* dependent : dependents())
        if (!dependent->localOnly_ && dependent->resolved_) dependent->markStale();
    invalidate();
}

const BehaviourList* DirectedConnectorBase::getActiveBehaviourList() {
    if (!resolved_) {
        const bool follows = !localOnly_ && !followed().empty();
        // Nothing bound here and nothing followed: the list stays empty.
        if (lists_.made() != nullptr || follows) {
            Lists& own = lists();
            own.active = own.precall;
            if (follows)
                for (DirectedConnectorBase* link : followed())
                    own.active.append(*link->getActiveBehaviourList());
        }
        resolved_ = true;
    }
    return &listed().active;
}

void DirectedConnectorBase::addPrecallBinding(const Binding& binding) {
    lists().precall.normal.push_back(binding);
    markStale();
}

void DirectedConnectorBase::removePrecallBinding(const Binding& binding) {
    removeFirstEqual(lists().precall.normal, binding);
    markStale();
}

void DirectedConnectorBase::addCallIdPrecallBinding(const Binding& binding) {
    lists().precall.callId.push_back(binding);
    markStale();
}

void DirectedConnectorBase::removeCallIdPrecallBinding(const Binding& binding) {
    removeFirstEqual(lists().precall.callId, binding);
    markStale();
}

bool DirectedConnectorBase::isCompatibleWith(Connectable* other) {
    DirectedConnectorBase* peer = other != nullptr ? other->asDirectedConnector() : nullptr;
    return peer != nullptr && sameDynamicType(*this, *peer) && peer->kind_ == kind_;
}

bool DirectedConnectorBase::resolutionReaches(const DirectedConnectorBase* target) const {
    std::vector<const DirectedConnectorBase*> pending{this};
    std::vector<const DirectedConnectorBase*> seen;
    while (!pending.empty()) {
        const DirectedConnectorBase* current = pending.back();
        pending.pop_back();
        if (current == target) return true;
        if (std::find(seen.begin(), seen.end(), current) != seen.end()) continue;
        seen.push_back(current);
        pending.insert(pending.end(), current->followed().begin(), current->followed().end());
    }
    return false;
}

bool DirectedConnectorBase::wouldCloseCycle(const DirectedConnectorBase* other) const {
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
    links().to.push_back(peer);
    peer->links().from.push_back(this);
    DirectedConnectorBase* changed = kind_ == kMaster ? peer : this;
    if (!changed->localOnly_) changed->markStale();
    return true;
}

bool DirectedConnectorBase::disconnect(Connectable* other) {
    DirectedConnectorBase* peer = other != nullptr ? other->asDirectedConnector() : nullptr;
    if (peer == nullptr) return false;
    if (interceptor() != nullptr && interceptor()->onDisconnectDirected(this, peer)) return true;
    Links* own = links_.made();
    const size_t removed = own != nullptr ? removeAll(own->to, peer) : 0;
    for (size_t i = 0; i < removed; ++i) removeOne(peer->links().from, this);
    DirectedConnectorBase* changed = kind_ == kMaster ? peer : this;
    if (!changed->localOnly_) changed->markStale();
    return true;
}

void DirectedConnectorBase::unlinkAll(bool notifySelf) {
    if (!notifySelf) resolved_ = false;  // keeps the partners' invalidation from reaching back here
    if (Links* own = links_.made()) {
        for (DirectedConnectorBase* master : own->from) {
            removeOne(master->links().to, this);
            if (kind_ == kSlave && !master->localOnly_) master->markStale();
        }
        for (DirectedConnectorBase* slave : own->to) {
            removeOne(slave->links().from, this);
            if (kind_ == kMaster && !slave->localOnly_) slave->markStale();
        }
        own->from.clear();
        own->to.clear();
    }
    if (notifySelf) markStale();
}

void DirectedConnectorBase::disconnectAll() {
    if (interceptor() != nullptr) interceptor()->onDisconnectAll(identity());
    unlinkAll(true);
}

void DirectedConnectorBase::setLocalOnly(bool localOnly) {
    localOnly_ = localOnly;
    markStale();
    if (interceptor() != nullptr) interceptor()->onLocalOnlyChanged(*this, localOnly);
}

void DirectedConnectorBase::dump() {
    std::cout << (kind_ == kMaster ? "MasterConnector: " : "SlaveConnector:  ") << getHierarchicalName()
              << "(" << static_cast<const void*>(static_cast<ConnectorBase*>(this)) << "), "
              << (localOnly_ ? "local" : "not local") << ", connected to ";
    dumpLinks(linked().to, " slaves");
    std::cout << "  connected from ";
    dumpLinks(linked().from, " masters");
    std::cout << "Active behaviour list @" << static_cast<const void*>(activeListCache_) << ": ";
    if (activeListCache_ != nullptr) {
        std::cout << activeListCache_->normal.size() << " normal behaviours" << std::endl;
        std::cout << activeListCache_->callId.size() << " call id behaviours" << std::endl;
    } else {
        std::cout << "0 behaviours" << std::endl;
    }
    std::cout << listed().precall.normal.size() << " normal precall bindings" << std::endl;
    std::cout << listed().precall.callId.size() << " normal precall bindings" << std::endl;
}

}  // namespace loom
