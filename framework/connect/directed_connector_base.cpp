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
    return kind_ == kSlave ? connectedTo_ : connectedFrom_;
}

const Links& DirectedConnectorBase::dependents() const {
    return kind_ == kSlave ? connectedFrom_ : connectedTo_;
}

void DirectedConnectorBase::markStale() {
    if (!resolved_) return;
    resolved_ = false;
    for (DirectedConnectorBase* dependent : dependents())
        if (!dependent->localOnly_ && dependent->resolved_) dependent->markStale();
    invalidate();
}

const BehaviourList* DirectedConnectorBase::getActiveBehaviourList() {
    if (resolved_) return &active_;
    active_ = precall_;
    if (!localOnly_)
        for (DirectedConnectorBase* link : followed()) active_.append(*link->getActiveBehaviourList());
    resolved_ = true;
    return &active_;
}

void DirectedConnectorBase::addPrecallBinding(const Binding& binding) {
    precall_.normal.push_back(binding);
    markStale();
}

void DirectedConnectorBase::removePrecallBinding(const Binding& binding) {
    removeFirstEqual(precall_.normal, binding);
    markStale();
}

void DirectedConnectorBase::addCallIdPrecallBinding(const Binding& binding) {
    precall_.callId.push_back(binding);
    markStale();
}

void DirectedConnectorBase::removeCallIdPrecallBinding(const Binding& binding) {
    removeFirstEqual(precall_.callId, binding);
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
    connectedTo_.push_back(peer);
    peer->connectedFrom_.push_back(this);
    DirectedConnectorBase* changed = kind_ == kMaster ? peer : this;
    if (!changed->localOnly_) changed->markStale();
    return true;
}

bool DirectedConnectorBase::disconnect(Connectable* other) {
    DirectedConnectorBase* peer = other != nullptr ? other->asDirectedConnector() : nullptr;
    if (peer == nullptr) return false;
    if (interceptor() != nullptr && interceptor()->onDisconnectDirected(this, peer)) return true;
    const size_t removed = removeAll(connectedTo_, peer);
    for (size_t i = 0; i < removed; ++i) removeOne(peer->connectedFrom_, this);
    DirectedConnectorBase* changed = kind_ == kMaster ? peer : this;
    if (!changed->localOnly_) changed->markStale();
    return true;
}

void DirectedConnectorBase::unlinkAll(bool notifySelf) {
    if (!notifySelf) resolved_ = false;  // keeps the partners' invalidation from reaching back here
    for (DirectedConnectorBase* master : connectedFrom_) {
        removeOne(master->connectedTo_, this);
        if (kind_ == kSlave && !master->localOnly_) master->markStale();
    }
    for (DirectedConnectorBase* slave : connectedTo_) {
        removeOne(slave->connectedFrom_, this);
        if (kind_ == kMaster && !slave->localOnly_) slave->markStale();
    }
    connectedFrom_.clear();
    connectedTo_.clear();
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
    dumpLinks(connectedTo_, " slaves");
    std::cout << "  connected from ";
    dumpLinks(connectedFrom_, " masters");
    std::cout << "Active behaviour list @" << static_cast<const void*>(activeListCache_) << ": ";
    if (activeListCache_ != nullptr) {
        std::cout << activeListCache_->normal.size() << " normal behaviours" << std::endl;
        std::cout << activeListCache_->callId.size() << " call id behaviours" << std::endl;
    } else {
        std::cout << "0 behaviours" << std::endl;
    }
    std::cout << precall_.normal.size() << " normal precall bindings" << std::endl;
    std::cout << precall_.callId.size() << " normal precall bindings" << std::endl;
}

}  // namespace loom
