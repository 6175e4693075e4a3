// Direct-access requests through a bus master's channel caches, and the
// conversion of a carried-out request record into what the requester sees.
#pragma once

#include <cstdint>

#include "bus/channel/channel.h"
#include "bus/channel/channel_cache.h"
#include "bus/records/request_record.h"
#include "bus/records/transaction_attributes.h"
#include "bus/records/tx_result.h"

namespace qfx {

struct DirectAccessResult {
    enum Access : uint32_t { READ = 1, WRITE = 2, READ_WRITE = 3 };

    uint64_t first = 1;  // first 1, last 0: empty
    uint64_t last = 0;
    // Host pointer to the byte at first; `access` tells what it allows.
    uint8_t* pointer = nullptr;
    uint32_t access = 0;
    uint64_t readLatency = 0;  // ticks per byte
    uint64_t writeLatency = 0;
};

// The first four fields of a request record, which callers that issue
// accesses from many contexts copy in before and out after each request.
struct RequestContext {
    uint32_t operation = RequestRecord::OPERATION_DEFAULT;
    uint32_t reserved0 = 0;
    uint32_t reserved1 = 0;
    uint8_t requestFlags = 0;

    void copyInto(RequestRecord& record) const {
        record.operation = operation;
        record.reserved0 = reserved0;
        record.reserved1 = reserved1;
        record.requestFlags = requestFlags;
    }
    void copyFrom(const RequestRecord& record) {
        operation = record.operation;
        reserved0 = record.reserved0;
        reserved1 = record.reserved1;
        requestFlags = record.requestFlags;
    }
};

// A bus master's two channel caches, each with the handler that a new
// channel of that cache starts with.
struct BusMasterChannels {
    ChannelCache<AccessRead>* readCache;
    Channel<AccessRead>::Handler* readHandler;
    ChannelCache<AccessWrite>* writeCache;
    Channel<AccessWrite>::Handler* writeHandler;
};

// Asks for direct access at `address` with a request that carries no data,
// through the read (forRead) or write cache; `context` is copied in and
// written back. True when a host pointer was granted.
bool requestDirectAccessThroughMaps(const BusMasterChannels& busMaster, bool forRead,
                                    const TransactionAttributes& attributes, RequestContext& context,
                                    uint64_t address, DirectAccessResult* result, UserPayloadBase* extension);

// Converts a request record carried out with `response`; true when it holds a
// usable host pointer of the asked direction.
bool fillDirectAccessResult(bool forRead, Tx_Result response, const RequestRecord& request,
                            DirectAccessResult* result);

}  // namespace qfx
