// The device port of a register block whose routines see the attributes of
// each access and may fail: the word-register rule (reads of 1, 2 or 4 bytes
// aligned to their size, writes of 4 bytes at a multiple of 4), "read" and
// "debugRead" answering the requested bytes of the addressed word through
// the checked lane helper, "write" and "debugWrite" handing a whole word to
// the block. A refused or failed access answers abort and delivers no data.
// "revokePrefetch" stays unbound.
#pragma once

#include <cstdint>
#include <optional>

#include "bus/protocol/bus_protocols.h"
#include "bus/records/transaction_attributes.h"
#include "bus/records/transactions.h"
#include "bus/records/tx_result.h"

namespace loom::periph {

class AttributedRegisterBlock {
public:
    // The 32-bit register at `word` (a multiple of 4) as the access with
    // `attributes` (never null) reads it; nullopt when the access failed.
    virtual std::optional<uint32_t> busRead(uint32_t word, const qfx::TransactionAttributes& attributes) = 0;
    // False when the write failed.
    virtual bool busWrite(uint32_t word, uint32_t value) = 0;

protected:
    ~AttributedRegisterBlock() = default;
};

class AttributedRegisterDevice {
public:
    explicit AttributedRegisterDevice(AttributedRegisterBlock& block);
    AttributedRegisterDevice(const AttributedRegisterDevice&) = delete;
    AttributedRegisterDevice& operator=(const AttributedRegisterDevice&) = delete;

    ZRK_TQB2_Tessel_Z44_UVO_NMS::QFXDevice_45 port;

private:
    qfx::Tx_Result read(qfx::ReadTransaction tx);
    qfx::Tx_Result write(qfx::WriteTransaction tx);

    AttributedRegisterBlock& block_;
};

}  // namespace loom::periph
