#include "framework/connect/connector_base.h"

#include <algorithm>

namespace loom {

ConnectorBase::ConnectorBase()
    : Connectable("(unused connector)"), currentCallId_{this, 1}, nextCallId_{this, 2} {}

ConnectorBase::~ConnectorBase() = default;

void ConnectorBase::addBehaviourBinding(const Binding& binding) {
    normalBindings_.push_back(binding);
    addPrecallBinding(binding);
}

void ConnectorBase::removeBehaviourBinding(const Binding& binding) {
    removeFirstEqual(normalBindings_, binding);
    removePrecallBinding(binding);
}

void ConnectorBase::addBindingAdapter(std::unique_ptr<BindingAdapter> adapter) {
    if (!adapter) return;
    const Binding binding = adapter->binding;
    adapters_.push_back(std::move(adapter));
    normalBindings_.push_back(binding);
    addPrecallBinding(binding);
}

void ConnectorBase::removeBindingAdapter(const BindingAdapter& adapter) {
    auto owned =
        std::find_if(adapters_.begin(), adapters_.end(),
                     [&](const std::unique_ptr<BindingAdapter>& a) { return a->sameTarget(adapter); });
    if (owned == adapters_.end()) return;
    const Binding binding = (*owned)->binding;
    removeFirstEqual(normalBindings_, binding);
    removePrecallBinding(binding);
    adapters_.erase(owned);
}

void ConnectorBase::addCallIdBindingNotify(const Binding& binding) {
    callIdBindings_.push_back(binding);
    addCallIdPrecallBinding(binding);
}

void ConnectorBase::removeCallIdBinding(const Binding& binding) {
    removeFirstEqual(callIdBindings_, binding);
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
    defaults_.normal.push_back(binding);
    refreshAfterDefaultChange();
}

void ConnectorBase::removeDefaultBinding(const Binding& binding) {
    removeFirstEqual(defaults_.normal, binding);
    refreshAfterDefaultChange();
}

bool ConnectorBase::isUnbound() {
    const BehaviourList* active = refreshActiveList();
    return (active == nullptr || active->empty()) && defaults_.empty();
}

bool ConnectorBase::isImplemented() {
    const BehaviourList* active = refreshActiveList();
    return active != nullptr && !active->empty();
}

}  // namespace loom
