// The end point that answers every request of its channels with ABORT: where
// an interconnect component terminates the routes of addresses it cannot
// serve, so that later accesses to the same page abort without asking it.
#pragma once

#include "bus/slave/request_endpoint.h"

namespace qfx {

// Keeps the channels it terminates, like every end point, so that none of
// them leads to it once it is gone.
template <typename Access>
class AbortingDownStreamRequestEndpoint : public DownstreamRequestEndpoint<Access> {
public:
    // ABORT, every beat's response ABORT, every beat done.
    Tx_Result handleRequest(DownstreamRequest<Access>* request) override;
    bool failsEveryRequestAlike(const TransactionAttributes& /*key*/) const override { return true; }
};

extern template class AbortingDownStreamRequestEndpoint<AccessRead>;
extern template class AbortingDownStreamRequestEndpoint<AccessWrite>;

}  // namespace qfx
