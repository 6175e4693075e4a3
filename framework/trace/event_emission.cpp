// Emission steps of an event source: counting, writing records field by
// field, delivering them to callbacks and firing attached counters.
#include <algorithm>
#include <cstring>

#include "framework/trace/event_source_base.h"

namespace loom {

void EventSourceBase::beginRecord(LOOMEventClass* eventClass) {
    // The buffer has to exist before the id is copied into its first bytes.
    ensureRecordBuffer();
    const uint16_t id = eventClass->getId();
    std::memcpy(recordBuffer_.get(), &id, sizeof id);
    cursor_ = kEmptyRecordSize;
    recordMask_ = eventClass->getMask();
    // The record calls that follow fill the fields in order; fieldIndex_ and the pending length
    // carry the state from one call to the next, so both start clean here.
    fieldIndex_ = 0;
    pendingLength_ = 0;
    lengthPending_ = 0;
}

const LOOMEventFieldType* EventSourceBase::currentField() const {
    if (fieldIndex_ < 0 || static_cast<std::size_t>(fieldIndex_) >= fields_.size()) return nullptr;
    return fields_[fieldIndex_].get();
}

// Field i is tested by bit i modulo 32, so field 32 shares bit 0 with field 0. A field that is
// masked out stores nothing, but its callers still step fieldIndex_ past it to keep later
// arguments on their own fields.
bool EventSourceBase::currentFieldMasked() const {
    return ((recordMask_ >> (static_cast<uint32_t>(fieldIndex_) % kMaskBits)) & 1) == 0;
}

// Values never reach past the buffer: a field appended after the buffer was
// sized, or a variable-length value without reserved room, is cut at its end.
void EventSourceBase::storeInteger(uint64_t value, unsigned width) {
    if (cursor_ + width > recordBufferSize_) {
        // With the cursor parked at the end, later stores fail the same test, so no later value
        // lands at the place of the one that was cut.
        cursor_ = recordBufferSize_;
        return;
    }
    // Low byte first, whatever the host's order: 0x1234 with width 2 is stored as 34 12. Higher
    // bytes of the value are dropped.
    for (unsigned i = 0; i < width; ++i) recordBuffer_[cursor_ + i] = static_cast<uint8_t>(value >> (8 * i));
    cursor_ += width;
}

// `length` is what gets copied, `advance` the room the value occupies in the record. With 4 bytes
// to copy and an advance of 16, the stored length is 4 and the cursor moves 18, so the next field
// stays at its fixed offset; the 12 bytes between are not written.
std::size_t EventSourceBase::storeLengthAndData(const void* data, std::size_t length, std::size_t advance) {
    if (cursor_ + 2 > recordBufferSize_) {
        cursor_ = recordBufferSize_;
        return 0;
    }
    // Cannot wrap below zero, because the test above made sure that the two length bytes fit.
    const std::size_t room = recordBufferSize_ - cursor_ - 2;
    length = std::min(length, room);
    const auto stored = static_cast<uint16_t>(length);
    std::memcpy(&recordBuffer_[cursor_], &stored, sizeof stored);
    if (length != 0) std::memcpy(&recordBuffer_[cursor_ + 2], data, length);
    cursor_ += 2 + std::min(advance, room);
    return length;
}

void EventSourceBase::storeText(const char* text, uint16_t maxSize) {
    const std::size_t n = std::strlen(text);
    std::size_t length = n + 1;
    // The length counts the closing zero. "abcdef" with a maximum of 4 is stored with length 4 as
    // "abc" and a zero byte, the last character giving way to the zero.
    if (maxSize != 0 && maxSize < length) length = maxSize;
    const std::size_t advance = maxSize != 0 ? maxSize : n + 1;
    const std::size_t start = cursor_;
    // The stored text always ends in a zero byte, also when it was cut.
    const std::size_t stored = storeLengthAndData(text, length, advance);
    if (stored != 0) recordBuffer_[start + 2 + stored - 1] = 0;
}

// Expects a length that is not negative, which recordPointerField checks. Null data is stored with
// length 0 but still takes up the field's room, so the fields behind it do not move.
void EventSourceBase::storeBytes(const void* data, int32_t length, uint16_t maxSize) {
    std::size_t count = static_cast<std::size_t>(length);
    if (maxSize != 0 && maxSize < count) count = maxSize;
    const std::size_t advance = maxSize != 0 ? maxSize : static_cast<std::size_t>(length);
    storeLengthAndData(data, data != nullptr ? count : 0, advance);
}

// The field's size decides what the value means: a plain integer, one half of a 16-byte value, or
// the length of a byte block whose pointer comes in the next call.
void EventSourceBase::recordIntegerField(uint64_t value) {
    const LOOMEventFieldType* field = currentField();
    if (field == nullptr) return;
    const bool masked = currentFieldMasked();
    switch (field->getSize()) {
        case 1:
        case 2:
        case 4:
        case 8:
            if (!masked) storeInteger(value, field->getSize());
            ++fieldIndex_;
            return;
        case 16:
            if (!masked) storeInteger(value, 8);
            // A 16-byte field takes two calls of 8 bytes each. pendingLength_ serves as the mark
            // that the first half has been written, and only the second call moves on to the next
            // field.
            if (pendingLength_ == 0) {
                pendingLength_ = 8;
            } else {
                pendingLength_ = 0;
                ++fieldIndex_;
            }
            return;
        case 0:
            if (field->getType() == QTX::v1::kFieldString) return;
            // Only remembered here: the field index stays, so that the recordPointerField call
            // that follows meets the same field and stores length and bytes together.
            pendingLength_ = static_cast<int32_t>(value);
            lengthPending_ = 1;
            return;
        default:
            return;
    }
}

void EventSourceBase::recordPointerField(const void* pointer) {
    const LOOMEventFieldType* field = currentField();
    if (field == nullptr) return;
    const bool masked = currentFieldMasked();
    const uint16_t size = field->getSize();
    if (size == 8) {
        if (!masked) storeInteger(reinterpret_cast<uintptr_t>(pointer), 8);
        ++fieldIndex_;
        return;
    }
    if (size != 0) return;
    // A text brings its own length through its closing zero; a byte block is stored only when an
    // integer call has announced its length before.
    if (field->getType() == QTX::v1::kFieldString) {
        if (!masked)
            storeText(pointer != nullptr ? static_cast<const char*>(pointer) : "", field->getMaxSize());
    } else if (lengthPending_ && pendingLength_ >= 0) {
        if (!masked) storeBytes(pointer, pendingLength_, field->getMaxSize());
        pendingLength_ = 0;
        lengthPending_ = 0;
    }
    ++fieldIndex_;
}

void EventSourceBase::recordBoolField(const bool* value) {
    recordIntegerField(*value ? 1 : 0);
}

void EventSourceBase::recordU32Field(const uint32_t* value) {
    recordIntegerField(*value);
}

void EventSourceBase::recordU64Field(const uint64_t* value) {
    recordIntegerField(*value);
}

void EventSourceBase::recordStringField(const void* const* value) {
    recordPointerField(*value);
}

void EventSourceBase::fireAttachedCounters() {
    // A trigger may fire this source again or detach counters. The depth tells removeEventCounter
    // to empty entries rather than erase them, and leaves the cleaning up to the outermost call.
    ++emissionDepth_;
    const uint32_t value = ownCounter_.storedCount();
    // One comparison spares the walk over the counters for events at which none of them can reach
    // zero.
    if (nextFireCount_ == value) {
        // The end is read again after every trigger: counters attached by a
        // trigger are visited in the same walk.
        for (std::size_t i = 0; i < attachedCounters_.size(); ++i) {
            EventCounter* counter = attachedCounters_[i];
            // Unsigned arithmetic wraps, so a base of -3 (0xFFFFFFFD) attached at count 10 gives
            // zero when the count is 13.
            if (counter != nullptr && counter->isEnabled() &&
                static_cast<uint32_t>(counter->getBase() + value - counter->getStart()) == 0)
                counter->trigger();
        }
        recomputeNextFire();
    }
    if (emissionDepth_ == 1 && removedCounterEntries_ != 0) {
        attachedCounters_.erase(std::remove(attachedCounters_.begin(), attachedCounters_.end(), nullptr),
                                attachedCounters_.end());
        removedCounterEntries_ = 0;
    }
    --emissionDepth_;
}

void EventSourceBase::recomputeNextFire() {
    const uint32_t value = ownCounter_.storedCount();
    uint32_t nearest = UINT32_MAX;
    for (const EventCounter* counter : attachedCounters_) {
        if (counter == nullptr) continue;
        // Events still to come until this counter reads zero: start 10, base -3 and count 10 give
        // 3, so the next walk is at 13. Disabled counters are included; the walk itself skips
        // them.
        const uint32_t distance = counter->getStart() - value - counter->getBase();
        // A distance of 0 means the counter is at zero right now, and its next zero is a full 2^32
        // events away. It must not count as nearest, or nextFireCount_ would stay at the present
        // count.
        if (distance != 0) nearest = std::min(nearest, distance);
    }
    nextFireCount_ = value + nearest;
}

int32_t EventSourceBase::addEventCounter(EventCounter* counter) {
    if (counter == nullptr) return QTX::v1::kConsumerOk;
    attachedCounters_.push_back(counter);
    counter->setSource(this);
    // Starting from the present count makes the counter read exactly its base at first. This must
    // come before recomputeNextFire, which uses the start.
    counter->setStart(ownCounter_.storedCount());
    countersChanged_ = 1;
    updateActivation();
    recomputeNextFire();
    return QTX::v1::kConsumerOk;
}

int32_t EventSourceBase::removeEventCounter(EventCounter* counter) {
    auto it = std::find(attachedCounters_.begin(), attachedCounters_.end(), counter);
    if (counter == nullptr || it == attachedCounters_.end()) return QTX::v1::kConsumerOk;
    // The value is frozen into the stored count while the source is still linked, because getCount
    // falls back to that stored count once the source is null.
    counter->setCount(counter->getCount());
    counter->setSource(nullptr);
    if (emissionDepth_ != 0) {
        *it = nullptr;
        ++removedCounterEntries_;
    } else {
        attachedCounters_.erase(it);
    }
    countersChanged_ = 1;
    updateActivation();
    recomputeNextFire();
    return QTX::v1::kConsumerOk;
}

}  // namespace loom
