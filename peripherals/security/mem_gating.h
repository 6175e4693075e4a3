// The memory-gating object a security controller embeds to decide the
// accesses behind its bus mapper from one gate bit per block of memory, an
// optional address range and four hooks its subclass implements. The owner
// calls applyGate from its "remap" behaviour for every new route; a route
// whose 4 KiB page mixes gate bits gets one of the two intermediaries
// attached, which then decides each access on it.
#pragma once

#include <cstdint>
#include <vector>

#include "bus/interconnect/remap_request.h"
#include "bus/interconnect/remap_transaction_intermediary.h"
#include "bus/records/request_record.h"
#include "bus/records/tx_result.h"
#include "peripherals/security/remap_attributes.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

class MemGating {
public:
    // Decides each access of a route it is attached to, without a request.
    class RemapTransactionIntermediary : public qfx::RemapTransactionIntermediary {
    public:
        RemapTransactionIntermediary(MemGating& owner, uint8_t path) : owner(owner), path(path) {}

        // Pass forwards the access and returns the route's result unchanged;
        // ignore answers success (a read with beats x beat-size zero bytes,
        // none when the beat size is unset); abort answers abort.
        qfx::Tx_Result handleRead(uint64_t address, qfx::RequestRecord* request,
                                  qfx::RemapContextTransactionGenerator* downstream) override;
        qfx::Tx_Result handleWrite(uint64_t address, qfx::RequestRecord* request,
                                   qfx::RemapContextTransactionGenerator* downstream) override;

        MemGating& owner;
        const uint8_t path;

    private:
        uint32_t decide(uint64_t address, const qfx::RemapContextTransactionGenerator& downstream);
    };

    MemGating(const MemGating&) = delete;
    MemGating& operator=(const MemGating&) = delete;

    // The remap result (loom::periph::RemapResult) for an access at
    // `address` (its low 32 bits) with the non-secure flag and the path
    // flag; `request` is the route's remap request, or null for one access
    // through an intermediary. A reported violation marks the request
    // one-shot; a permitted request whose page is not uniform gets the
    // path's intermediary.
    uint32_t applyGate(qfx::RemapRequest* request, uint64_t address, bool nonSecure, uint8_t path);

    // The hooks. A violation is reported; an access that is neither a
    // violation nor permitted is refused silently.
    virtual bool isViolation(bool nonSecure, uint8_t path, bool gate) = 0;
    virtual bool isPermitted(bool nonSecure, uint8_t path, bool gate) = 0;
    virtual void reportViolation(qfx::RemapRequest* request, bool nonSecure, uint8_t path, bool gate) = 0;
    // True refuses with abort, false with read-as-zero/write-ignored.
    virtual bool useErrorResponse(bool nonSecure) = 0;

    // Paths 0 and 1; owned here, they leave every route they observe when
    // destroyed (after the table, the second first).
    RemapTransactionIntermediary firstIntermediary{*this, 0};
    RemapTransactionIntermediary secondIntermediary{*this, 1};
    bool lutEnabled = false;
    // Bit b of word w is the gate bit of block 32 x w + b. The owner keeps
    // at least wrapSize / wordSpan words (every word when wrapSize is 0);
    // a word beyond the table reads 0.
    std::vector<uint32_t> lut;
    uint32_t wrapSize = 0;  // addresses are reduced modulo it; 0 no reduction
    bool rangeEnabled = false;
    uint32_t rangeLow = 0;
    uint32_t rangeHigh = 0;  // inclusive
    bool errorResponse = false;
    uint32_t blockSize = 32;  // a power of two, at least 32
    uint32_t wordSpan = 32 * 32;

protected:
    MemGating() = default;
    // Not virtual: the gating is embedded in its owner and never deleted
    // through this class.
    ~MemGating() = default;

private:
    uint32_t reduce(uint64_t address) const;
    bool gateBit(uint32_t reduced) const;
    uint32_t word(uint64_t index) const { return index < lut.size() ? lut[index] : 0; }
    // True when every access of the 4 KiB page finds the same gate bit.
    bool pageIsUniform(uint32_t reduced) const;
    uint32_t refusal(bool nonSecure);
};

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
