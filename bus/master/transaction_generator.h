// The transaction generators' common root and the legacy generator's
// interface: one attribute record set piece by piece, generic reads and
// writes by size code, bursts, tag variants and the sized front ends.
#pragma once

#include <cstdint>

#include "bus/channel/bus_master_observer.h"
#include "bus/channel/direct_access.h"
#include "bus/records/request_record.h"
#include "bus/records/transaction_attributes.h"

namespace qfx {

// What every generator offers: direct-access requests, the bus-master
// observer of its channels and the deadlock report.
class TransactionGeneratorBase {
public:
    // Asks for direct access at `address`; `context` is copied in and back.
    // True when a host pointer was granted (`result` filled).
    virtual bool requestDirectAccess(bool forRead, const TransactionAttributes& attributes,
                                     RequestContext& context, uint64_t address,
                                     DirectAccessResult* result) = 0;
    virtual bool requestDirectAccessWithExtension(bool forRead, const TransactionAttributes& attributes,
                                                  RequestContext& context, uint64_t address,
                                                  DirectAccessResult* result, UserPayloadBase* extension) = 0;
    // Puts `observer` (or none) on every channel of both caches of the bus
    // master, and on those made later.
    virtual void setBusMasterObserver(BusMasterObserver* observer) = 0;
    // Fires the bus master's deadlock trace event.
    virtual void reportDeadlock(bool masterReset, bool interconnectReset, bool slaveReset) = 0;
    virtual ~TransactionGeneratorBase() = default;
};

// A size code n means beats of 2^n bytes; -1 no size. Every setter changes
// its field and forgets the stored channels when the record changed.
class TransactionGenerator : public TransactionGeneratorBase {
public:
    virtual void setPrivileged(bool privileged) = 0;
    virtual void setInstruction(bool instruction) = 0;
    virtual void setNonSecure(bool nonSecure) = 0;
    // Code bit 0 is the non-secure bit, bit 1 the second security bit.
    virtual void setSecurity(uint32_t code) = 0;
    virtual void setLocked(bool locked) = 0;
    virtual void setExclusive(bool exclusive) = 0;
    virtual void setAttributes(const TransactionAttributes& attributes) = 0;
    virtual uint32_t getUserId() = 0;
    virtual void setUserId(uint32_t userId) = 0;
    virtual void setMasterId(uint32_t masterId) = 0;
    // Whether the last access was granted direct access (read, else write).
    virtual bool lastAccessGranted() = 0;
    // The accumulated latency in ticks, to which every slave adds.
    virtual void setLatency(uint64_t ticks) = 0;
    virtual uint64_t getLatency() = 0;

    // `data` holds 2^size bytes; `status` (may be null) gets one response
    // byte per beat. True only for an OK result. An access that crosses a
    // 4 KiB page outside the stored channel is refused: no transaction,
    // status bytes 2.
    virtual bool read(uint64_t address, int32_t size, uint8_t* data, bool debug, uint8_t* status) = 0;
    virtual bool write(uint64_t address, int32_t size, uint8_t* data, bool debug, uint8_t* status) = 0;
    // Never debug accesses; `data` may be null (read: data dropped; write:
    // tags alone, as a metadata operation).
    virtual bool readWithTags(uint64_t address, int32_t size, uint8_t* data, uint8_t* status,
                              uint8_t* tags) = 0;
    virtual bool writeWithTags(uint64_t address, int32_t size, uint8_t* data, uint8_t* status,
                               uint8_t* tags) = 0;
    // `beats` beats of 2^size bytes from `data`.
    virtual bool readBurst(uint64_t address, uint8_t* data, int32_t size, uint32_t beats, bool debug,
                           uint8_t* status) = 0;
    virtual bool writeBurst(uint64_t address, uint8_t* data, int32_t size, uint32_t beats, bool debug,
                            uint8_t* status) = 0;

    // Sized front ends: a read stores the value only on success.
    bool read8(uint64_t address, uint8_t* value, bool debug) { return readSized(address, value, debug); }
    bool read16(uint64_t address, uint16_t* value, bool debug) { return readSized(address, value, debug); }
    bool read32(uint64_t address, uint32_t* value, bool debug) { return readSized(address, value, debug); }
    bool read64(uint64_t address, uint64_t* value, bool debug) { return readSized(address, value, debug); }
    bool write8(uint64_t address, uint8_t* value, bool debug) { return writeSized(address, value, debug); }
    bool write16(uint64_t address, uint16_t* value, bool debug) { return writeSized(address, value, debug); }
    bool write32(uint64_t address, uint32_t* value, bool debug) { return writeSized(address, value, debug); }
    bool write64(uint64_t address, uint64_t* value, bool debug) { return writeSized(address, value, debug); }

private:
    template <typename T>
    static constexpr int32_t sizeCode() {
        return sizeof(T) == 1 ? 0 : sizeof(T) == 2 ? 1 : sizeof(T) == 4 ? 2 : 3;
    }
    template <typename T>
    bool readSized(uint64_t address, T* value, bool debug) {
        T buffer;
        if (!read(address, sizeCode<T>(), reinterpret_cast<uint8_t*>(&buffer), debug, nullptr)) return false;
        *value = buffer;
        return true;
    }
    template <typename T>
    bool writeSized(uint64_t address, T* value, bool debug) {
        T buffer = *value;
        return write(address, sizeCode<T>(), reinterpret_cast<uint8_t*>(&buffer), debug, nullptr);
    }
};

}  // namespace qfx
