// A counter of a source's events that fires `trigger` each time its value,
// counted from a base, reaches zero.
#pragma once

#include <cstdint>

namespace loom {

class EventSourceBase;

class EventCounter {
public:
    EventCounter() = default;
    EventCounter(uint32_t count, uint32_t base, EventSourceBase* source, uint8_t enabled)
        : source_(source), count_(count), base_(base), enabled_(enabled) {}
    virtual ~EventCounter() = default;

    // Called when the value reaches zero; the base does nothing.
    virtual void trigger() {}

    // With a source: base + (the source's event count) - start, modulo 2^32;
    // without: the stored count.
    uint32_t getCount() const;
    void setCount(uint32_t count) { count_ = count; }
    uint32_t getBase() const { return base_; }
    void setBase(uint32_t base) { base_ = base; }
    uint32_t getStart() const { return start_; }
    void setStart(uint32_t start) { start_ = start; }
    bool isEnabled() const { return enabled_ != 0; }
    void setEnabled(bool enabled) { enabled_ = enabled ? 1 : 0; }
    EventSourceBase* getSource() const { return source_; }
    void setSource(EventSourceBase* source) { source_ = source; }

    // The stored count and adding one to it: a source's own counter, which
    // follows no source.
    uint32_t storedCount() const { return count_; }
    void increment() { ++count_; }

private:
    EventSourceBase* source_ = nullptr;
    uint32_t count_ = 0;
    uint32_t start_ = 0;
    uint32_t base_ = 0;
    uint8_t enabled_ = 0;
};

}  // namespace loom
