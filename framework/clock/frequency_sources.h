// Frequency sources that keep observers: the constant 1 Hz root of every
// clock tree and the multiplier that each clock divider drives.
#pragma once

#include <functional>
#include <set>
#include <string>

#include "framework/sched/frequency_source.h"

namespace loom {

// Keeps an ordered set of observers. A notification may remove any observer,
// itself included, while it runs; registrations during destruction are ignored.
class FrequencySourceWithObservers : public v1_scheduler::FrequencySource {
public:
    FrequencySourceWithObservers() = default;
    FrequencySourceWithObservers(const FrequencySourceWithObservers&) = delete;
    FrequencySourceWithObservers& operator=(const FrequencySourceWithObservers&) = delete;
    // Tells every remaining observer that the source goes away.
    ~FrequencySourceWithObservers() override;

    void registerObserver(v1_scheduler::FrequencyObserver* observer) override;
    void unregisterObserver(v1_scheduler::FrequencyObserver* observer) override;
    void notifyObservers() override;

    bool hasObserver(v1_scheduler::FrequencyObserver* observer) const {
        return observers_.count(observer) != 0;
    }

protected:
    // Derived destructors that must tell observers while their own state
    // still exists call this first.
    void retire();

private:
    using Observers = std::set<v1_scheduler::FrequencyObserver*>;

    Observers observers_;
    Observers::iterator cursor_ = observers_.end();
    bool destroying_ = false;
};

// Answers 1 Hz, always valid.
class FrequencyConstant1Hz : public FrequencySourceWithObservers {
public:
    explicit FrequencyConstant1Hz(std::string name) : name_(std::move(name)) {}
    ~FrequencyConstant1Hz() override { retire(); }

    const char* getName() override { return name_.c_str(); }
    double getFrequency() override { return 1.0; }
    double getFrequencyIfKnown() override { return 1.0; }
    const char* getSourcePath() override { return name_.c_str(); }

private:
    std::string name_;
};

// Receives every "frequency" trace event of a multiplier.
class FrequencyTracer {
public:
    virtual ~FrequencyTracer() = default;
    virtual void traceFrequency(double input, double output, bool valid) = 0;
    // The tracer asks the multiplier for the present values through this
    // whenever a consumer starts or stops listening.
    virtual void setReemitter(std::function<void()> reemit) = 0;
};

// Its parent's frequency times a ratio. Invalid (no parent, or a parent that
// knows its frequency is invalid) gives 0 Hz and -1.0 from getFrequencyIfKnown.
class FrequencyMultiplier : public FrequencySourceWithObservers, public v1_scheduler::FrequencyObserver {
public:
    explicit FrequencyMultiplier(std::string name) : name_(std::move(name)) {}
    // Leaves the parent first, then tells the observers.
    ~FrequencyMultiplier() override;

    const char* getName() override { return name_.c_str(); }
    double getFrequency() override { return output_; }
    double getFrequencyIfKnown() override { return valid_ ? output_ : -1.0; }
    // The parent's path, "/", the name; "<unconnected>/" and the name without parent.
    const char* getSourcePath() override;
    virtual void recompute(v1_scheduler::FrequencySource* source);

    void notifyFrequencyChanged(v1_scheduler::FrequencySource* source) override { recompute(source); }
    void notifyFrequencySourceDestroyed(v1_scheduler::FrequencySource* source) override;

    // Leaves the old parent, joins the new one (null: none) and recomputes.
    void setParent(v1_scheduler::FrequencySource* parent);
    // Stores the ratio and recomputes; an equal ratio changes nothing.
    void setRatio(double ratio);
    // Attaches (or, with null, detaches) the trace sources of the owner.
    void set_tracer(FrequencyTracer* tracer);
    // Emits the "frequency" event with the present values when traced and
    // connected.
    void traceCurrent();

    v1_scheduler::FrequencySource* parent() const { return parent_; }
    double ratio() const { return ratio_; }
    double inputFrequency() const { return input_; }
    bool isValid() const { return valid_; }

private:
    std::string name_;
    std::string path_;
    v1_scheduler::FrequencySource* parent_ = nullptr;
    double output_ = 0.0;
    double ratio_ = 1.0;
    FrequencyTracer* tracer_ = nullptr;
    double input_ = 0.0;
    bool valid_ = false;
};

}  // namespace loom
