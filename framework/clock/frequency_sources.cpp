/*
 * Passes frequency changes down a clock tree, from each source to its registered observers. A
 * multiplier observes its parent and is itself a source, so one change runs recompute, then
 * notifyObservers, then recompute in the multipliers below. Outside destruction, each change of
 * parent or ratio ends in recompute, which derives input, output and validity together. Observers
 * are held as plain pointers and must unregister before they die, unless the source has retired
 * first.
 */
#include "framework/clock/frequency_sources.h"

namespace loom {

FrequencySourceWithObservers::~FrequencySourceWithObservers() {
    retire();
}

void FrequencySourceWithObservers::retire() {
    // Set before the loop, so an observer that registers again from its callback is ignored and
    // the set can run empty.
    destroying_ = true;
    while (!observers_.empty()) {
        v1_scheduler::FrequencyObserver* observer = *observers_.begin();
        // Destructors are noexcept: an observer that throws here ends the process.
        observer->notifyFrequencySourceDestroyed(this);
        // Erased by key, since the observer may already have unregistered itself in the callback.
        observers_.erase(observer);
    }
    cursor_ = observers_.end();
}

void FrequencySourceWithObservers::registerObserver(v1_scheduler::FrequencyObserver* observer) {
    if (observer == nullptr || destroying_) return;
    observers_.insert(observer);
}

void FrequencySourceWithObservers::unregisterObserver(v1_scheduler::FrequencyObserver* observer) {
    auto found = observers_.find(observer);
    if (found == observers_.end()) return;
    // Moves a running notification off the element about to vanish; the set's other iterators stay
    // valid.
    if (found == cursor_) ++cursor_;
    observers_.erase(found);
}

void FrequencySourceWithObservers::notifyObservers() {
    cursor_ = observers_.begin();
    while (cursor_ != observers_.end()) {
        v1_scheduler::FrequencyObserver* observer = *cursor_;
        ++cursor_;
        observer->notifyFrequencyChanged(this);
    }
}

FrequencyMultiplier::~FrequencyMultiplier() {
    if (parent_) parent_->unregisterObserver(this);
    parent_ = nullptr;
    // The re-emitter captures this, so the tracer must drop it before the multiplier goes.
    if (tracer_) tracer_->setReemitter(nullptr);
    retire();
}

const char* FrequencyMultiplier::getSourcePath() {
    path_ = parent_ ? std::string(parent_->getSourcePath()) + "/" + name_ : "<unconnected>/" + name_;
    return path_.c_str();
}

void FrequencyMultiplier::recompute(v1_scheduler::FrequencySource*) {
    const double oldOutput = output_;
    const bool oldValid = valid_;
    if (parent_) {
        const double known = parent_->getFrequencyIfKnown();
        // -1.0 marks an unknown frequency. A parent at 100 Hz with ratio 0.5 gives 50 Hz; an
        // unknown one gives 0 Hz, marked invalid.
        valid_ = known != -1.0;
        input_ = valid_ ? known : 0.0;
        output_ = input_ * ratio_;
    } else {
        valid_ = false;
        input_ = 0.0;
        output_ = 0.0;
    }
    if (output_ != oldOutput || valid_ != oldValid) notifyObservers();
    traceCurrent();
}

void FrequencyMultiplier::traceCurrent() {
    if (tracer_ && parent_) tracer_->traceFrequency(input_, output_, valid_);
}

void FrequencyMultiplier::notifyFrequencySourceDestroyed(v1_scheduler::FrequencySource*) {
    parent_ = nullptr;
    recompute(nullptr);
}

void FrequencyMultiplier::setParent(v1_scheduler::FrequencySource* parent) {
    if (parent_) parent_->unregisterObserver(this);
    if (parent) parent->registerObserver(this);
    parent_ = parent;
    recompute(parent);
}

void FrequencyMultiplier::setRatio(double ratio) {
    if (ratio == ratio_) return;
    ratio_ = ratio;
    recompute(parent_);
}

void FrequencyMultiplier::set_tracer(FrequencyTracer* tracer) {
    if (tracer_) tracer_->setReemitter(nullptr);
    tracer_ = tracer;
    if (tracer_) tracer_->setReemitter([this] { traceCurrent(); });
}

}  // namespace loom
