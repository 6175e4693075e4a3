#include "framework/trace/activation_flag.h"

ActivationFlag::ActivationFlag(uint8_t initial) : value_(initial) {}

ActivationFlag::~ActivationFlag() {
    if (!observers_) return;
    observers_->forEach([](ActivationFlagObserver* observer) { observer->flagDestroyed(); });
}

void ActivationFlag::set(uint8_t value) {
    if (value_ == value) return;
    value_ = value;
    if (!observers_) return;
    // Observers appended during the walk are notified too, removed ones are
    // skipped; the walk ends (and compacts the list) also when one throws.
    observers_->forEach([value](ActivationFlagObserver* observer) { observer->flagChanged(value); });
}

void ActivationFlag::addObserver(ActivationFlagObserver* observer) {
    if (!observers_) observers_ = std::make_unique<ActivationFlagObserverList>();
    observers_->push_back(observer);
}

void ActivationFlag::removeObserver(ActivationFlagObserver* observer) {
    if (observer != nullptr && observers_) observers_->removeFirst(observer);
}
