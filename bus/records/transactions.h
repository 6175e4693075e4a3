// What a device's read, write, debugRead and debugWrite behaviours receive.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "bus/records/request_record.h"
#include "bus/records/transaction_attributes.h"

namespace qfx {

// Three words, passed by value: the address in the device's own space, the
// request record and the attribute record (may be none).
class TransactionBase {
public:
    TransactionBase() = default;
    TransactionBase(uint64_t address, RequestRecord* request, const TransactionAttributes* attributes)
        : address_(address), request_(request), attributes_(attributes) {}
    // Written out, so that the calling convention passes a transaction by
    // reference to a copy that its caller made: a device call then neither
    // copies the three words once more nor stalls on reading them back in
    // other widths than they were stored.
    TransactionBase(const TransactionBase& other)
        : address_(other.address_), request_(other.request_), attributes_(other.attributes_) {}
    TransactionBase& operator=(const TransactionBase&) = default;

    uint64_t getAddress() const { return address_; }
    RequestRecord* getRequest() const { return request_; }
    uint32_t getAccessWidth() const { return request_->getAccessWidth(); }
    const TransactionAttributes* getAttributes() const { return attributes_; }
    uint32_t getAttributeFlags() const { return attributes_ != nullptr ? attributes_->flags : 0; }
    uint8_t* getData() const { return request_->data; }

private:
    uint64_t address_ = 0;
    RequestRecord* request_ = nullptr;
    const TransactionAttributes* attributes_ = nullptr;
};

class ReadTransaction : public TransactionBase {
public:
    using TransactionBase::TransactionBase;

    // Answers a read of at most 4 bytes from a 32-bit register: a 4-byte
    // access takes the whole value; a narrower one the little-endian bytes
    // that start at its address modulo 4.
    void setReturnData32(uint32_t value) const;
};

class WriteTransaction : public TransactionBase {
public:
    using TransactionBase::TransactionBase;
};

static_assert(sizeof(ReadTransaction) == 24 && sizeof(WriteTransaction) == 24);

// "id:0-ns-0000000000001000-4Bx1-iNP-ic0000-oc0000" and its suffixes; a
// transaction without attributes prints as the default attribute record.
std::ostream& operator<<(std::ostream& os, const ReadTransaction& tx);
std::ostream& operator<<(std::ostream& os, const WriteTransaction& tx);

}  // namespace qfx
