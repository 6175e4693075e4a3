/*
 * Keeps count of the bytes that event buffers created over a socket may hold, per connection and
 * over all connections. A successful take books the bytes under the callback instance and in the
 * overall sum, and hands the booking to a Share. Destroying or replacing the Share returns them
 * through give, under the same mutex. Each filled Share holds the budget by shared_ptr, so the
 * budget itself must be owned by one.
 */
#include "opal/events/event_buffer_budget.h"

#include <algorithm>
#include <utility>

namespace opal {
namespace r0main {

EventBufferBudget::Share::Share(Share&& other) noexcept
    : budget_(std::move(other.budget_)), instId_(other.instId_), bytes_(other.bytes_) {
    // Only one share may give a booking back, so the source is left with nothing to return.
    other.bytes_ = 0;
}

EventBufferBudget::Share& EventBufferBudget::Share::operator=(Share&& other) noexcept {
    if (this != &other) {
        // Takes over the old booking and returns it at the end of this block; overwriting the
        // members directly would leave it counted for good.
        Share gone(std::move(*this));
        budget_ = std::move(other.budget_);
        instId_ = other.instId_;
        bytes_ = other.bytes_;
        other.bytes_ = 0;
    }
    return *this;
}

EventBufferBudget::Share::~Share() {
    if (budget_ && bytes_) budget_->give(instId_, bytes_);
}

const std::shared_ptr<EventBufferBudget>& EventBufferBudget::process() {
    static const std::shared_ptr<EventBufferBudget> budget = std::make_shared<EventBufferBudget>();
    return budget;
}

bool EventBufferBudget::take(const OpalReceivedRequest& request, uint64_t callbackInstId, uint64_t sizeBytes,
                             Share& share, Refusal& refusal) {
    // The share stays empty here, so its destructor has nothing to give back.
    if (!request.cameOverSocket()) return true;
    const uint64_t bytes = std::max(sizeBytes, kFloorBytes);
    std::lock_guard<std::mutex> lock(mutex_);
    uint64_t used = 0;
    for (const auto& [instId, taken] : taken_)
        if (request.isOnCallersConnection(instId)) used += taken;
    // The min keeps the subtraction from wrapping below zero: a bound of 64 with 60 used leaves 4,
    // and with 70 used leaves 0.
    const uint64_t connectionLeft = bytesPerConnection_ - std::min(used, bytesPerConnection_);
    const uint64_t overAllLeft = bytesOverAll_ - std::min(takenOverAll_, bytesOverAll_);
    const uint64_t remaining = std::min(connectionLeft, overAllLeft);
    if (bytes > remaining) {
        // With 3000 bytes remaining the answer is 0, since even the smallest buffer counts as
        // 4096.
        refusal.left = remaining < kFloorBytes ? 0 : remaining;
        refusal.overAll = overAllLeft < connectionLeft;
        refusal.bound = refusal.overAll ? bytesOverAll_ : bytesPerConnection_;
        return false;
    }
    taken_[callbackInstId] += bytes;
    takenOverAll_ += bytes;
    // The members are overwritten without returning anything, so the share passed in must be
    // empty.
    share.budget_ = shared_from_this();
    share.instId_ = callbackInstId;
    share.bytes_ = bytes;
    return true;
}

void EventBufferBudget::give(uint64_t instId, uint64_t bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = taken_.find(instId);
    if (found == taken_.end()) return;
    const uint64_t given = std::min(found->second, bytes);
    found->second -= given;
    takenOverAll_ -= given;
    if (found->second == 0) taken_.erase(found);
}

}  // namespace r0main
}  // namespace opal
