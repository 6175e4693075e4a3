/*
 * Counts the bytes and streams that connections hold, and grants more only while the bounds leave
 * room. A successful take ties a Share to the budget, and the Share gives its part back when it
 * shrinks, is destroyed or is assigned another. The counts per connection and over all change
 * together under one mutex. That mutex is not recursive, and give and giveStream lock it
 * themselves, so no counted share may shrink or end while it is held; add and bytesLeft expect it
 * held.
 */
#include "opal/msg/opal_connection_budget.h"

#include <algorithm>

#include "opal/msg/opal_request_origin.h"

namespace opal {
namespace r0main {

// The totals go by connection id, so a move changes none of them. The moved-from share has a null
// budget_, which makes its destructor do nothing.
OpalConnectionBudget::Share::Share(Share&& other) noexcept
    : budget_(std::move(other.budget_)),
      connection_(other.connection_),
      instId_(other.instId_),
      stream_(other.stream_),
      bytes_(other.bytes_) {
    other.stream_ = false;
    other.bytes_ = 0;
}

OpalConnectionBudget::Share& OpalConnectionBudget::Share::operator=(Share&& other) noexcept {
    if (this != &other) {
        // The old holding moves into a local whose destructor gives it back at the end of this
        // block, after the new one is in place.
        Share gone(std::move(*this));
        budget_ = std::move(other.budget_);
        connection_ = other.connection_;
        instId_ = other.instId_;
        stream_ = other.stream_;
        bytes_ = other.bytes_;
        other.stream_ = false;
        other.bytes_ = 0;
    }
    return *this;
}

OpalConnectionBudget::Share::~Share() {
    if (!budget_) return;
    budget_->give(*this, bytes_);
    if (stream_) budget_->giveStream(*this);
}

bool OpalConnectionBudget::Share::resize(uint64_t least, uint64_t most, Refusal* why) {
    if (!budget_) {
        bytes_ = most;
        return true;
    }
    if (most <= bytes_) {
        budget_->give(*this, bytes_ - most);
        return true;
    }
    std::lock_guard<std::mutex> lock(budget_->mutex_);
    Refusal refusal;
    const uint64_t left = budget_->bytesLeft(connection_, refusal);
    // Taking the larger of least and bytes_ keeps the subtraction from wrapping. With 100 bytes
    // held, least 150, most 400 and 200 left, wanted is 50 and the share grows by 200 to 300.
    const uint64_t wanted = std::max(least, bytes_) - bytes_;
    if (wanted > left) {
        if (why) *why = refusal;
        return false;
    }
    budget_->add(*this, std::min(most - bytes_, left));
    return true;
}

// The tighter bound is named, the connection's on a tie, and refusal is filled even when the
// caller then succeeds. With 70 of 100 used by the connection and 190 of 200 over all, 10 are left
// and OverAll is named. The inner min keeps a use above its bound from wrapping.
uint64_t OpalConnectionBudget::bytesLeft(uint64_t connection, Refusal& refusal) const {
    const auto found = bytes_.find(connection);
    const uint64_t used = found == bytes_.end() ? 0 : found->second;
    const uint64_t connectionLeft = bounds_.bytesPerConnection - std::min(used, bounds_.bytesPerConnection);
    const uint64_t overAllLeft = bounds_.bytesOverAll - std::min(bytesOverAll_, bounds_.bytesOverAll);
    const bool overAll = overAllLeft < connectionLeft;
    refusal.bound = overAll ? Refusal::Bound::OverAll : Refusal::Bound::Connection;
    refusal.limit = overAll ? bounds_.bytesOverAll : bounds_.bytesPerConnection;
    refusal.left = std::min(connectionLeft, overAllLeft);
    return refusal.left;
}

void OpalConnectionBudget::add(Share& share, uint64_t bytes) {
    bytes_[share.connection_] += bytes;
    bytesOverAll_ += bytes;
    share.bytes_ += bytes;
}

void OpalConnectionBudget::give(Share& share, uint64_t bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = bytes_.find(share.connection_);
    const uint64_t given = std::min({bytes, share.bytes_, found == bytes_.end() ? 0 : found->second});
    share.bytes_ -= given;
    // A connection without an entry yields 0 here, so found is dereferenced only when it is valid.
    if (given == 0) return;
    found->second -= given;
    bytesOverAll_ -= given;
    if (found->second == 0) bytes_.erase(found);
}

void OpalConnectionBudget::giveStream(const Share& share) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = streams_.find({share.connection_, share.instId_});
    if (found != streams_.end() && --found->second == 0) streams_.erase(found);
}

bool OpalConnectionBudget::take(uint64_t connection, uint64_t bytes, Share& share, Refusal& refusal) {
    // Emptied before the lock, since giving back locks too. What it held counts as room for the
    // new take, and stays given back if that is refused.
    share = Share();
    std::lock_guard<std::mutex> lock(mutex_);
    if (bytes > bytesLeft(connection, refusal)) return false;
    share.budget_ = shared_from_this();
    share.connection_ = connection;
    add(share, bytes);
    return true;
}

bool OpalConnectionBudget::takeStream(uint64_t connection, uint64_t instId, uint64_t bytes, Share& share,
                                      Refusal& refusal) {
    share = Share();
    std::lock_guard<std::mutex> lock(mutex_);
    uint64_t& streams = streams_[{connection, instId}];
    if (streams >= bounds_.streamsPerInstance) {
        refusal.bound = Refusal::Bound::Streams;
        refusal.limit = bounds_.streamsPerInstance;
        refusal.left = 0;
        return false;
    }
    if (bytes > bytesLeft(connection, refusal)) {
        // The lookup above created an entry for a new pair; a refusal removes it while it is still
        // 0 and keeps the count of streams already held.
        if (streams == 0) streams_.erase({connection, instId});
        return false;
    }
    ++streams;
    share.budget_ = shared_from_this();
    share.connection_ = connection;
    share.instId_ = instId;
    share.stream_ = true;
    add(share, bytes);
    return true;
}

uint64_t OpalConnectionBudget::bytesOf(uint64_t connection) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = bytes_.find(connection);
    return found == bytes_.end() ? 0 : found->second;
}

uint64_t OpalConnectionBudget::streamsOf(uint64_t connection, uint64_t instId) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = streams_.find({connection, instId});
    return found == streams_.end() ? 0 : found->second;
}

bool takeForOrigin(const OpalRequestOrigin* origin, uint64_t bytes, OpalConnectionBudget::Share& share,
                   OpalConnectionBudget::Refusal& refusal) {
    // A request that is not counted leaves share and refusal untouched.
    return !origin || origin->programWork() ||
           origin->budget()->take(origin->connectionId(), bytes, share, refusal);
}

bool takeStreamForOrigin(const OpalRequestOrigin* origin, uint64_t instId, uint64_t bytes,
                         OpalConnectionBudget::Share& share, OpalConnectionBudget::Refusal& refusal) {
    return !origin || origin->programWork() ||
           origin->budget()->takeStream(origin->connectionId(), instId, bytes, share, refusal);
}

// Meant for the two byte bounds: streamRefusalText handles Streams before it calls this, since
// that limit is no number of bytes.
std::string budgetBoundText(const OpalConnectionBudget::Refusal& refusal) {
    const bool overAll = refusal.bound == OpalConnectionBudget::Refusal::Bound::OverAll;
    return std::string(overAll ? "all connections keep" : "a connection keeps") + " at most " +
           std::to_string(refusal.limit) + " bytes";
}

std::string streamRefusalText(const OpalConnectionBudget::Refusal& refusal) {
    if (refusal.bound == OpalConnectionBudget::Refusal::Bound::Streams)
        return "A connection holds at most " + std::to_string(refusal.limit) +
               " event streams on an instance";
    return "Too many event streams: " + budgetBoundText(refusal);
}

}  // namespace r0main
}  // namespace opal
