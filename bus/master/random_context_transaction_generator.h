// The random-context generator's interface: every access brings its own
// attribute record and request context, so nothing of one access sticks to
// the next; page-crossing accesses are split, never refused for crossing.
#pragma once

#include <cstdint>

#include "bus/channel/direct_access.h"
#include "bus/master/transaction_generator.h"
#include "bus/records/far_atomic.h"
#include "bus/records/metadata_view.h"
#include "bus/records/request_record.h"
#include "bus/records/transaction_attributes.h"
#include "bus/records/tx_result.h"

namespace qfx {

// One access as its caller describes it.
struct AccessDescriptor {
    int32_t size = -1;        // beats of 2^size bytes; -1 no size
    uint8_t* data = nullptr;  // read destination or write source
    uint32_t beats = 1;
    uint8_t* status = nullptr;  // one response byte per beat, or none
    uint8_t granted = 0;        // out: the request's granted flag of the access's direction
    uint64_t latency = 0;       // in and out: the accumulated latency
    UserPayloadBase* extension = nullptr;
    // When given, the access also asks for direct access and the result is
    // filled afterwards.
    DirectAccessResult* directAccess = nullptr;
    // When given and the access, within one page, was answered ABORT by an
    // end point that answers every request so and does nothing else: set to
    // the part of the page that its route serves. Every access there with
    // the same attributes would be answered alike, so a caller may take this
    // answer for theirs without making them. Left as it is otherwise.
    AddressRange* abortsAlike = nullptr;
    uint32_t writeToo = 0;  // bit 0: ask for write too with direct access
    uint8_t* tags = nullptr;
    MetaDataView* metadataResult = nullptr;  // receives the view of the granted range
    uint64_t tagPosition = 0;
};

// A tag buffer and the position in it.
struct TagPair {
    uint8_t* buffer = nullptr;
    uint64_t position = 0;
};

class RandomContextTransactionGenerator : public TransactionGeneratorBase {
public:
    // Takes one value and does nothing.
    virtual void setGeneratorValue(uint32_t) {}
    // Each pair serves both forms from whichever form a generator overrides.
    // The flag forms take the descriptor by value and copy its granted flag
    // to `granted` (may be null); the record forms write it into the
    // caller's descriptor.
    virtual Tx_Result read(const TransactionAttributes* attributes, RequestContext* context, uint64_t address,
                           AccessDescriptor descriptor, uint8_t* granted);
    virtual Tx_Result read(const TransactionAttributes* attributes, RequestContext* context, uint64_t address,
                           AccessDescriptor& descriptor);
    virtual Tx_Result write(const TransactionAttributes* attributes, RequestContext* context,
                            uint64_t address, AccessDescriptor descriptor, uint8_t* granted);
    virtual Tx_Result write(const TransactionAttributes* attributes, RequestContext* context,
                            uint64_t address, AccessDescriptor& descriptor);
    // A prepared request through the bus master's read or write channel
    // cache; a page-crossing one is refused with 2 per beat.
    virtual Tx_Result readRequest(const TransactionAttributes& attributes, uint64_t address,
                                  RequestRecord& request) = 0;
    virtual Tx_Result writeRequest(const TransactionAttributes& attributes, uint64_t address,
                                   RequestRecord& request) = 0;
    // Answers true.
    virtual bool available() { return true; }
    // A data-less request carrying the far-atomic record; true whatever
    // happens, the outcome being in the record.
    virtual bool sendAtomic(uint64_t creator, far_atomic::far_atomic_request_t* request,
                            const TransactionAttributes& attributes, uint64_t address, TagPair tags) = 0;
    // Host memory at `address` granted through the bus, or null.
    virtual uint8_t* getPlatformDMI(uint64_t address) = 0;
};

}  // namespace qfx
