/*
 * Fails a whole request at once: it fills the status array, when there is one, with one ABORT byte
 * per beat and moves the record past its last beat.
 */
#include "bus/interconnect/aborting_request_endpoint.h"

#include <cstring>

namespace qfx {

template <typename Access>
Tx_Result AbortingDownStreamRequestEndpoint<Access>::handleRequest(DownstreamRequest<Access>* request) {
    RequestRecord& record = *request->request;
    if (record.status != nullptr) std::memset(record.status, Tx_Result::ABORT, record.beats);
    record.moveToBeat(record.beats);
    return Tx_Result::ABORT;
}

template class AbortingDownStreamRequestEndpoint<AccessRead>;
template class AbortingDownStreamRequestEndpoint<AccessWrite>;

}  // namespace qfx
