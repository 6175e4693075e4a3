/*
 * Fixes the layout of the records of one field selection and keeps the callbacks that receive
 * them. The constructor works out offsets and total size from the owner's fields as they are then;
 * position lookups read that stored layout, while lookups by name go through the owner and the
 * mask. Registering or unregistering a callback drops the class's record plan and has the owner
 * work out its activation again.
 */
#include "framework/trace/event_class.h"

#include <algorithm>
#include <cstring>

#include "framework/trace/event_source_base.h"
#include "runtime/host_clock.h"

namespace loom {

namespace {

uint16_t gNextClassId = 1;

}  // namespace

uint16_t LOOMEventClass::nextClassId() {
    return gNextClassId++;
}

LOOMEventClass::LOOMEventClass(EventSourceBase* owner, uint32_t mask, uint16_t id)
    : owner_(owner), mask_(mask), id_(id) {
    uint64_t offset = kEmptyRecordSize;
    const uint32_t count = owner->getNumberOfFields();
    for (uint32_t i = 0; i < count && numberOfFields_ < fields_.size(); ++i) {
        if (((mask >> (i % kMaskBits)) & 1) == 0) continue;
        const LOOMEventFieldType* field = owner->fieldAt(i);
        fields_[numberOfFields_] = field;
        if (field->getSize() != 0) {
            offsets_[numberOfFields_] = static_cast<int64_t>(offset);
            offset += field->getSize();
        } else {
            // A variable-length value has a two-byte length in front, and the offset points behind
            // it at the data. After a 4-byte field at offset 2, a text of maximum 16 has its
            // length at 6 and its data at 8, and the record ends at 24.
            offsets_[numberOfFields_] = static_cast<int64_t>(offset + 2);
            offset += field->getMaxSize() + 2u;
        }
        ++numberOfFields_;
    }
    recordSize_ = offset;
}

QTX::v1::TraceSource* LOOMEventClass::getSource() const {
    return owner_;
}

const QTX::v1::EventFieldType* LOOMEventClass::getField(int32_t position) const {
    if (position < 0 || static_cast<uint32_t>(position) >= numberOfFields_) return nullptr;
    return fields_[position];
}

int32_t LOOMEventClass::getFieldIndex(const char* name) const {
    const QTX::v1::EventFieldType* field = owner_->getFieldByName(name);
    if (field == nullptr) return -1;
    const uint32_t bit = static_cast<uint32_t>(field->getIndex()) % kMaskBits;
    if (((mask_ >> bit) & 1) == 0) return -1;
    // The position is the number of selected fields below this one: with mask 0b1011, field 3 has
    // bits 0 and 1 below it and gets position 2.
    const uint32_t below = bit == 0 ? 0 : mask_ & ((1u << bit) - 1);
    return static_cast<int32_t>(glr::countBits(below));
}

int64_t LOOMEventClass::getFieldOffset(int32_t position) const {
    if (position < 0 || static_cast<uint32_t>(position) >= numberOfFields_) return 0;
    return offsets_[position];
}

int32_t LOOMEventClass::registerCallback(QTX::v1::EventCallback callback, void* userData) {
    if (owner_->consumersLocked()) return QTX::v1::kConsumerRefused;
    // The same pair may be registered twice and is then called twice per record;
    // unregisterCallback takes away one of them at a time.
    consumers_.push_back({callback, userData});
    plan_.invalidate();
    owner_->noteCallbacksChanged();
    owner_->updateActivation();
    return QTX::v1::kConsumerOk;
}

int32_t LOOMEventClass::unregisterCallback(QTX::v1::EventCallback callback, void* userData) {
    if (owner_->consumersLocked()) return QTX::v1::kConsumerRefused;
    auto it = std::find_if(consumers_.begin(), consumers_.end(), [&](const Consumer& c) {
        return c.callback == callback && c.userData == userData;
    });
    if (callback == nullptr || it == consumers_.end()) return QTX::v1::kConsumerNotFound;
    // A delivery walks the list by index, so erasing here would shift a later callback into a
    // place already passed. The entry is emptied instead, and removed_ keeps hasLiveCallbacks
    // right until the outermost delivery drops it.
    if (delivering_ > 0) {
        *it = {nullptr, nullptr};
        ++removed_;
    } else {
        consumers_.erase(it);
    }
    plan_.invalidate();
    owner_->noteCallbacksChanged();
    owner_->updateActivation();
    return QTX::v1::kConsumerOk;
}

int32_t LOOMEventClass::request(uint64_t word0, uint64_t word1) {
    return owner_->handleEventClassRequest(this, word0, word1);
}

void LOOMEventClass::dropEmptiedEntries() {
    consumers_.erase(std::remove_if(consumers_.begin(), consumers_.end(),
                                    [](const Consumer& c) { return c.callback == nullptr; }),
                     consumers_.end());
    removed_ = 0;
}

void LOOMEventClass::removeAllCallbacks() {
    consumers_.clear();
    removed_ = 0;
    plan_.invalidate();
}

}  // namespace loom
