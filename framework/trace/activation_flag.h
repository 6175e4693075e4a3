// A byte flag that tells its observers each time its value changes and once
// more when it is destroyed. Observers may add or remove observers, and set
// flags, from inside a notification.
#pragma once

#include <cstdint>
#include <memory>

#include "framework/connect/fixed_vector.h"

class ActivationFlagObserver {
public:
    // The flag has just taken `value`.
    virtual void flagChanged(uint8_t value) = 0;
    // The flag is being destroyed; it must not be touched afterwards.
    virtual void flagDestroyed() = 0;
    virtual ~ActivationFlagObserver() = default;
};

// The observers of one flag: four inline slots, then the heap part. While a
// notification runs, removed observers leave a none slot that is compacted
// when the outermost notification ends.
using ActivationFlagObserverList = loom::FixedVector<ActivationFlagObserver*, 4>;

class ActivationFlag {
public:
    explicit ActivationFlag(uint8_t initial = 0);
    ~ActivationFlag();
    ActivationFlag(const ActivationFlag&) = delete;
    ActivationFlag& operator=(const ActivationFlag&) = delete;

    uint8_t value() const { return value_; }

    void set(uint8_t value);
    void set(bool value) { set(static_cast<uint8_t>(value ? 1 : 0)); }
    void set(const uint8_t* value) { set(*value); }

    void addObserver(ActivationFlagObserver* observer);
    // Removes the first occurrence; an unknown observer changes nothing.
    void removeObserver(ActivationFlagObserver* observer);

private:
    uint8_t value_;
    // Made with the first observer: most flags never get one.
    std::unique_ptr<ActivationFlagObserverList> observers_;
};
