// What a bus mapper hands to its owner's "remap" behaviour for each new
// route, and the context through which an intermediary carries the accesses
// of a decided route on.
#pragma once

#include <cstdint>
#include <vector>

#include "bus/channel/channel.h"
#include "bus/records/request_record.h"
#include "bus/records/transaction_attributes.h"
#include "bus/records/tx_result.h"

namespace qfx {

class RemapDecisionGroup;
class RemapTransactionIntermediary;

// What the request looked like when it reached the mapper.
struct RemapRequestAttributes {
    static constexpr uint64_t PAGE_MASK = ~uint64_t{0xFFF};

    TransactionAttributes attributes;  // the channel's record at arrival
    uint64_t address = 0;              // the request's address at arrival
    uint32_t slave_port = 0;
    bool is_read = true;
    uint64_t intermediary_context = 0;  // carried, never read by the mapper
    uint64_t target_page = 0;           // the mapper starts it at address's page
    // The four decision flags.
    bool force_shareable_tags = false;
    bool force_keep_tags = false;
    bool keep_range = false;  // no narrowing, no translation; closes handlers on acquire
    bool allow_direct_access = false;
    // Set by a decision under which no direct-access grant may pass the
    // route, in either direction.
    bool withhold_grants = false;

    RemapRequestAttributes() = default;
    RemapRequestAttributes(const TransactionAttributes& arrival, uint64_t arrivalAddress, uint32_t slavePort,
                           bool isRead)
        : attributes(arrival),
          address(arrivalAddress),
          slave_port(slavePort),
          is_read(isRead),
          target_page(arrivalAddress & PAGE_MASK) {}
};

// The generations of a remap decision group when a snapshot was taken.
struct RemapDecisionSnapshot {
    uint64_t resetGeneration = 0;
    uint64_t mapGeneration = 0;
};

struct RemapSnapshotEntry {
    RemapDecisionGroup* group = nullptr;
    RemapDecisionSnapshot snapshot;
};

// A handler of the direction that the request's is_read names, or none.
class RemapChannelHandler {
public:
    RemapChannelHandler() = default;
    RemapChannelHandler(Channel<AccessRead>::Handler* handler) : read_(handler) {}
    RemapChannelHandler(Channel<AccessWrite>::Handler* handler) : write_(handler) {}

    // The handler when it is of `Access`'s direction, else none.
    template <typename Access>
    typename Channel<Access>::Handler* get() const {
        if constexpr (Access::isRead)
            return read_;
        else
            return write_;
    }
    explicit operator bool() const { return read_ != nullptr || write_ != nullptr; }

private:
    Channel<AccessRead>::Handler* read_ = nullptr;
    Channel<AccessWrite>::Handler* write_ = nullptr;
};

// The transaction as the route delivered it to the request's tracker.
struct CapturedTransaction {
    uint64_t address = 0;
    RequestRecord* request = nullptr;
    TransactionAttributes* attributes = nullptr;
};

// The request itself; the mapper's tracker implements the two operations.
struct RemapRequest : RemapRequestAttributes {
    enum CaptureState : uint32_t { NOTHING_CAPTURED = 0, CAPTURED = 1, COMPLETED = 2 };

    // Where the decision may change the attributes the route carries on.
    TransactionAttributes* live_attributes = nullptr;
    bool probe_only = false;  // the request moves no data
    bool do_not_cache = false;
    bool keep_range_allowed = true;
    std::vector<RemapSnapshotEntry> snapshots;
    RemapTransactionIntermediary* intermediary = nullptr;
    RemapChannelHandler channel_handler;
    uint32_t capture_state = NOTHING_CAPTURED;

    using RemapRequestAttributes::RemapRequestAttributes;
    RemapRequest(const RemapRequest&) = delete;
    RemapRequest& operator=(const RemapRequest&) = delete;
    virtual ~RemapRequest() = default;

    // Applies the decision made so far and runs the request down the
    // channel's chain as far as the tracker.
    virtual CapturedTransaction* captureTransaction() = 0;
    // Answers the request with `result` instead of forwarding it.
    virtual void completeTransaction(const Tx_Result& result) = 0;
};

// The context of a decided route through which an intermediary carries
// each access on (a channel handler implements it).
class RemapContextTransactionGenerator : public RemapRequestAttributes {
public:
    // A copy of the route's attribute record as the decision left it.
    TransactionAttributes effectiveAttributes;

    // Sends the access on along the route. Unless `passGrant` is set the
    // request goes down without asking for direct access and comes back with
    // every grant dropped.
    virtual Tx_Result forwardTransaction(uint64_t address, RequestRecord* request, bool passGrant) = 0;
    virtual void acquire() = 0;
    virtual void release() = 0;

protected:
    RemapContextTransactionGenerator(const RemapRequestAttributes& decided,
                                     const TransactionAttributes& effective)
        : RemapRequestAttributes(decided), effectiveAttributes(effective) {}
    virtual ~RemapContextTransactionGenerator() = default;
};

}  // namespace qfx
