#include "framework/connect/connector_base.h"

#include <algorithm>

namespace loom {

namespace {

const InternedName& unusedConnectorName() {
    static const InternedName kName("(unused connector)");
    return kName;
}

}  // namespace

ConnectorBase::ConnectorBase() : Connectable(unusedConnectorName()), currentCallId_{this, 1} {}

ConnectorBase::~ConnectorBase() = default;

void ConnectorBase::addBehaviourBinding(const Binding& binding) {
    registry().normal.push_back(binding);
    addPrecallBinding(binding);
}

void ConnectorBase::removeBehaviourBinding(const Binding& binding) {
    removeFirstEqual(registry().normal, binding);
    removePrecallBinding(binding);
}

void ConnectorBase::addBindingAdapter(std::unique_ptr<BindingAdapter> adapter) {
    if (!adapter) return;
    const Binding binding = adapter->binding;
    Registry& own = registry();
    own.adapters.push_back(std::move(adapter));
    own.normal.push_back(binding);
    addPrecallBinding(binding);
}

void ConnectorBase::removeBindingAdapter(const BindingAdapter& adapter) {
    Registry& own = registry();
    auto owned =
        std::find_if(own.adapters.begin(), own.adapters.end(),
                     [&](const std::unique_ptr<BindingAdapter>& a) { return a->sameTarget(adapter); });
    if (owned == own.adapters.end()) return;
    const Binding binding = (*owned)->binding;
    removeFirstEqual(own.normal, binding);
    removePrecallBinding(binding);
    own.adapters.erase(owned);
}

void ConnectorBase::addCallIdBindingNotify(const Binding& binding) {
    registry().callId.push_back(binding);
    addCallIdPrecallBinding(binding);
}

void ConnectorBase::removeCallIdBinding(const Binding& binding) {
    removeFirstEqual(registry().callId, binding);
    removeCallIdPrecallBinding(binding);
}

const BehaviourList* ConnectorBase::refreshActiveList() {
    activeListCache_ = resolveBindings();
    return activeListCache_;
}

void ConnectorBase::refreshAfterDefaultChange() {
    const BehaviourList* active = refreshActiveList();
    if (active == nullptr || active->empty()) invalidate();
}

void ConnectorBase::addDefaultBinding(const Binding& binding) {
    registry().defaults.normal.push_back(binding);
    refreshAfterDefaultChange();
}

void ConnectorBase::removeDefaultBinding(const Binding& binding) {
    removeFirstEqual(registry().defaults.normal, binding);
    refreshAfterDefaultChange();
}

bool ConnectorBase::isUnbound() {
    const BehaviourList* active = refreshActiveList();
    return (active == nullptr || active->empty()) && defaults().empty();
}

bool ConnectorBase::isImplemented() {
    const BehaviourList* active = refreshActiveList();
    return active != nullptr && !active->empty();
}

}  // namespace loom
