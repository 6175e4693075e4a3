#include "framework/trace/activation_flag.h"

ActivationFlagObserver*& ActivationFlagObserverList::at(std::size_t i) {
    if (i < inlineSlots_.size()) return inlineSlots_[i];
    return overflow_[i - inlineSlots_.size()];
}

void ActivationFlagObserverList::append(ActivationFlagObserver* observer) {
    if (!inlineSlots_.full())
        inlineSlots_.push_back(observer);
    else
        overflow_.push_back(observer);
}

void ActivationFlagObserverList::shorten() {
    if (!overflow_.empty())
        overflow_.pop_back();
    else
        inlineSlots_.pop_back();
}

void ActivationFlagObserverList::dropTrailingNulls() {
    while (size() != 0 && at(size() - 1) == nullptr) shorten();
}

void ActivationFlagObserverList::squeezeNulls() {
    std::size_t i = 0;
    while (i < size()) {
        if (at(i) == nullptr) {
            at(i) = at(size() - 1);
            shorten();
        } else {
            ++i;
        }
    }
}

std::size_t ActivationFlagObserverList::find(const ActivationFlagObserver* observer) {
    std::size_t i = 0;
    while (i < size() && at(i) != observer) ++i;
    return i;
}

ActivationFlag::ActivationFlag(uint8_t initial)
    : value_(initial), observers_(std::make_unique<ActivationFlagObserverList>()) {}

ActivationFlag::~ActivationFlag() {
    ActivationFlagObserverList& list = *observers_;
    ++list.notifyDepth;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (ActivationFlagObserver* observer = list.at(i)) observer->flagDestroyed();
    }
    --list.notifyDepth;
    list.squeezeNulls();
}

void ActivationFlag::set(uint8_t value) {
    if (value_ == value) return;
    value_ = value;
    ActivationFlagObserverList& list = *observers_;
    ++list.notifyDepth;
    try {
        // The length is read again after each call: observers appended during
        // the walk are notified too, removed ones (nulls) are skipped.
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (ActivationFlagObserver* observer = list.at(i)) observer->flagChanged(value);
        }
    } catch (...) {
        endNotification();
        throw;
    }
    endNotification();
}

void ActivationFlag::endNotification() {
    ActivationFlagObserverList& list = *observers_;
    if (--list.notifyDepth == 0) list.squeezeNulls();
}

void ActivationFlag::addObserver(ActivationFlagObserver* observer) {
    observers_->append(observer);
}

void ActivationFlag::removeObserver(ActivationFlagObserver* observer) {
    if (observer == nullptr) return;
    ActivationFlagObserverList& list = *observers_;
    const std::size_t p = list.find(observer);
    if (p == list.size()) return;
    const std::size_t last = list.size() - 1;
    if (list.notifyDepth == 0) {
        list.at(p) = list.at(last);
        list.shorten();
    } else if (p == last) {
        list.shorten();
        list.dropTrailingNulls();
    } else {
        list.at(p) = nullptr;
    }
}
