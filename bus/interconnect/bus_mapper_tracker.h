// The remap request that a bus mapper builds on its stack for each new
// route, and the operation tables its decisions install in the route's
// channel. The request also tracks the one transaction it was built for:
// the owner may capture that transaction (run it down the channel as far as
// the request) or answer it instead of the mapper.
#pragma once

#include <cstdint>

#include "bus/channel/channel.h"
#include "bus/interconnect/remap_request.h"
#include "bus/records/downstream_request.h"

namespace qfx {

// The operation tables of a decision, indexed by the request's operation
// code: bits 0-5 the next code, bits 6-7 the permissions.
namespace mapper_tags {
constexpr uint32_t kLength = 24;
// Every code to itself with both permissions, but 8 to 7.
inline constexpr uint8_t kKeep[kLength] = {0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7,
                                           0xC7, 0xC9, 0xCA, 0xCB, 0xCC, 0xCD, 0xCE, 0xCF,
                                           0xD0, 0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7};
// A route that becomes shareable cacheable on the way.
inline constexpr uint8_t kIntoShareable[kLength] = {0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x06, 0x07,
                                                    0x08, 0x15, 0x15, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C,
                                                    0x0C, 0x15, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17};
// A route that stops being shareable cacheable on the way.
inline constexpr uint8_t kOutOfShareable[kLength] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x06, 0x07,
                                                     0x08, 0x15, 0x15, 0x0B, 0x0B, 0x0B, 0x0B, 0x0B,
                                                     0x0B, 0x15, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17};
}  // namespace mapper_tags

// An inner or outer shareable domain with an allocate hint in either cache
// type.
constexpr bool isShareableCacheable(uint32_t flags) {
    const uint32_t level = (flags & attr::LEVEL_MASK) >> attr::LEVEL_SHIFT;
    const bool shareable = level == attr::LEVEL_INNER || level == attr::LEVEL_OUTER;
    return shareable && (flags & 0xCCu) != 0;
}

template <typename Request>
class SoleTransactionTrackerAndRemapRequest;

template <typename Access>
class SoleTransactionTrackerAndRemapRequest<DownstreamRequest<Access>> final
    : public RemapRequest,
      public Channel<Access>::Handler {
public:
    // What a request completed without a capture leaves with.
    static constexpr uint32_t INITIAL_TAG_STATE = 21;

    // The request as it reached slave port `slavePort`; `translatedFlag` is
    // set whenever a decision is applied without keep_range.
    SoleTransactionTrackerAndRemapRequest(DownstreamRequest<Access>* downstream, uint32_t slavePort,
                                          bool* translatedFlag);
    // A captured request leaves the tracker at the end of its channel's chain
    // until the route's end point takes its place; a route that no end point
    // took is given up rather than left ending at the gone tracker.
    ~SoleTransactionTrackerAndRemapRequest() override;

    CapturedTransaction* captureTransaction() override;
    void completeTransaction(const Tx_Result& result) override;
    // The end of the chain during a capture: records the transaction.
    Tx_Result handleRequest(DownstreamRequest<Access>* downstream) override;

    // Applies the decision to the channel (operation table, translation,
    // narrowing); after a capture or a completion only puts the request back
    // as the capture left it. True when the owner completed the transaction.
    bool applyDecision();

    uint32_t saved_tag_state = INITIAL_TAG_STATE;
    uint8_t saved_kind = 0;
    DownstreamRequest<Access>* request;
    Tx_Result response;
    bool* translated_flag;
    CapturedTransaction captured_transaction;
    TransactionAttributes captured_attributes;

private:
    void applyToChannel();
};

extern template class SoleTransactionTrackerAndRemapRequest<DownstreamRequest<AccessRead>>;
extern template class SoleTransactionTrackerAndRemapRequest<DownstreamRequest<AccessWrite>>;

}  // namespace qfx
