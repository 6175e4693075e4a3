// The streaming generator's interface: a master positions a stream inside a
// window and asks for host pointers to as many contiguous bytes as are
// available. It only reads.
#pragma once

#include <cstdint>

#include "bus/records/transaction_attributes.h"

namespace qfx {

class StreamingTransactionGenerator {
public:
    virtual ~StreamingTransactionGenerator() = default;
    // The latency accumulator, in ticks, carried through the bus requests.
    virtual void setLatency(uint64_t ticks) = 0;
    virtual uint64_t getLatency() = 0;
    // The window [base, base + size - 1]; empty for size 0 or a wrapping
    // range. The same window keeps the prefetched data, another drops it.
    virtual void setWindow(uint64_t base, uint64_t size) = 0;
    virtual void seek(uint64_t address) = 0;
    // `*pointer` receives a host pointer to the data at the position and
    // `*count` (in: wanted, out: given) how many bytes it holds; the position
    // moves past them. False, with a null pointer and 0, when nothing is
    // available. A pointer into memory stays usable until memory revokes it;
    // one into a copy until the next call of the generator.
    virtual bool getData(const uint8_t** pointer, uint32_t* count) = 0;
    // Each drops every prefetched region.
    virtual void setAttributes(const TransactionAttributes& attributes) = 0;
    virtual void setReadOnly(bool readOnly) = 0;
};

}  // namespace qfx
