// A byte flag that tells its observers each time its value changes and once
// more when it is destroyed. Observers may add or remove observers, and set
// flags, from inside a notification.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "framework/trace/fixed_vector.h"

class ActivationFlagObserver {
public:
    // The flag has just taken `value`.
    virtual void flagChanged(uint8_t value) = 0;
    // The flag is being destroyed; it must not be touched afterwards.
    virtual void flagDestroyed() = 0;
    virtual ~ActivationFlagObserver() = default;
};

// The observers of one flag as one sequence: four inline slots, then an
// overflow list. While a notification runs, removed observers leave a null
// that is squeezed out when the outermost notification ends.
class ActivationFlagObserverList {
public:
    std::size_t size() const { return inlineSlots_.size() + overflow_.size(); }
    ActivationFlagObserver*& at(std::size_t i);
    void append(ActivationFlagObserver* observer);
    void shorten();
    void dropTrailingNulls();
    void squeezeNulls();
    // Position of the first occurrence, or size() when absent.
    std::size_t find(const ActivationFlagObserver* observer);

    int32_t notifyDepth = 0;

private:
    loom::FixedVector<ActivationFlagObserver*, 4> inlineSlots_;
    std::vector<ActivationFlagObserver*> overflow_;
};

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
    void endNotification();

    uint8_t value_;
    std::unique_ptr<ActivationFlagObserverList> observers_;
};
