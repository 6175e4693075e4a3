/*
 * Keeps handlers and their observer lists linked in both directions: a handler stores its slot
 * number for each list, so leaving needs no search. Freed slots are chained through the slot array
 * itself and reused by later joins, so the other handlers keep their positions.
 */
#include "bus/interconnect/channel_handler_base.h"

namespace qfx {

ChannelHandlerBase::Observer::~Observer() {
    forEachHandler([this](ChannelHandlerBase* handler) {
        if (handler->firstObserver_ == this) handler->firstObserver_ = nullptr;
        if (handler->secondObserver_ == this) handler->secondObserver_ = nullptr;
    });
}

uint64_t ChannelHandlerBase::Observer::join(ChannelHandlerBase* handler) {
    const auto pointer = reinterpret_cast<uintptr_t>(handler);
    if (freeHead_ == NO_FREE_SLOT) {
        slots_.push_back(pointer);
        return slots_.size() - 1;
    }
    const uint64_t position = freeHead_ >> 1;
    freeHead_ = slots_[position];
    slots_[position] = pointer;
    --freeCount_;
    return position;
}

void ChannelHandlerBase::Observer::leave(uint64_t position) {
    const uint64_t slots = slots_.size();
    if (position == slots - 1) {
        // Only an occupied slot is popped, so no free link ends up past the end. Once nothing but
        // free slots remains, the list starts afresh.
        slots_.pop_back();
        if (slots_.size() == freeCount_) resetList();
        return;
    }
    if (++freeCount_ == slots) {
        resetList();
        return;
    }
    slots_[position] = static_cast<uintptr_t>(freeHead_);
    // Leaving slot 2 makes the head 2 * 2 + 1 = 5, which join turns back into 5 >> 1 = 2.
    freeHead_ = position * 2 + 1;
}

void ChannelHandlerBase::Observer::resetList() {
    slots_.clear();
    freeHead_ = NO_FREE_SLOT;
    freeCount_ = 0;
}

ChannelHandlerBase::ChannelHandlerBase(Observer* first, Observer* second) : firstObserver_(first) {
    firstIndex_ = first->join(this);
    if (second == nullptr) return;
    try {
        secondIndex_ = second->join(this);
    } catch (...) {
        // The destructor does not run after a constructor throws, so without this the first list
        // would keep a dangling pointer.
        first->leave(firstIndex_);
        throw;
    }
    secondObserver_ = second;
}

ChannelHandlerBase::~ChannelHandlerBase() {
    leaveSecondObserver();
    if (firstObserver_ != nullptr) firstObserver_->leave(firstIndex_);
}

void ChannelHandlerBase::leaveSecondObserver() {
    if (secondObserver_ == nullptr) return;
    secondObserver_->leave(secondIndex_);
    secondObserver_ = nullptr;
}

void ChannelHandlerBase::reportResetCountersChanged(bool master, bool interconnect, bool slave) {
    if (secondObserver_ != nullptr) secondObserver_->handlerResetCountersChanged(master, interconnect, slave);
    if (firstObserver_ != nullptr) firstObserver_->handlerResetCountersChanged(master, interconnect, slave);
}

}  // namespace qfx
