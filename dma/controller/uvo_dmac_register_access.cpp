// The one gate between the registers and their two entry points, the bus
// slave's device port and the debug adapter: size and alignment, security
// violations, the access decision and the register traces.
#include <cstring>
#include <string>

#include "dma/controller/uvo_dmac.h"
#include "dma/controller/uvo_dmac_qedi.h"
#include "dma/controller/uvo_dmac_sec_config.h"
#include "dma/controller/uvo_dmac_trace_sources.h"

namespace {

using ns_uvo_dmac::BankGroup;
using Word = ns_uvo_dmac::UvoDmacWordTable::Word;

// Attribute bits of a bus access.
constexpr uint32_t kPrivilegedBit = 1u << 10;
constexpr uint32_t kNonSecureBit = 1u << 11;
// SCFG_INTRSTATUS stays writable while the secure configuration is locked.
constexpr uint64_t kIntrStatusOffset = 0x044;

struct BusAttributes {
    bool secure;
    bool privileged;
};

BusAttributes attributesOf(const qfx::TransactionBase& tx) {
    const uint32_t flags = tx.getAttributeFlags();
    return {(flags & kNonSecureBit) == 0, (flags & kPrivilegedBit) != 0};
}

// Only aligned 32-bit accesses reach a register.
bool isWordAccess(const qfx::TransactionBase& tx) {
    return tx.getAccessWidth() == 4 && tx.getAddress() % 4 == 0;
}

uint32_t loadWord(const uint8_t* data) {
    uint32_t word;
    std::memcpy(&word, data, sizeof word);
    return word;
}

void storeWord(uint8_t* data, uint32_t word) {
    std::memcpy(data, &word, sizeof word);
}

// Fires a register trace whose last field is the register's dump; the dump
// is built only when the event would reach a consumer or the printer.
template <typename Source, typename... Fields>
void fireWithDump(Source& source, const ns_uvo_dmac::IRegister& reg, Fields... fields) {
    if (!source.isActive() && !loom::traceBypassEnabled()) return;
    const std::string dump = reg.toString();
    source.fire(fields..., dump.c_str());
}

// The access decision, in its order: the secure blocks without security
// hardware, secure-only, privileged-only, the locked secure configuration
// (writes), the channels beyond the configured count.
bool accessAllowed(const uvo_dmac& dmac, const Word& word, uint64_t offset, bool secure, bool privileged,
                   bool isWrite) {
    const bool secureBlock = word.group == BankGroup::DMASECCFG || word.group == BankGroup::DMASECCTRL;
    if (secureBlock && !dmac.DMAINFO_DMA_BUILDCFG2.HAS_QZ()) return false;
    if (!secure && word.reg->isSecureOnly()) return false;
    if (!privileged && word.reg->isPrivilegedOnly()) return false;
    if (isWrite && word.group == BankGroup::DMASECCFG && dmac.DMASECCFG_SCFG_CTRL.SEC_CFG_LCK() &&
        offset != kIntrStatusOffset)
        return false;
    return word.channel == ns_uvo_dmac::UvoDmacWordTable::kNoChannel ||
           word.channel < dmac.config().NUM_CHANNELS;
}

bool violates(const Word* word, bool secure) {
    return word != nullptr && !secure && word->reg->isSecureOnly();
}

// The register read and write behind the access decision, with their traces;
// a hole (no word) does nothing.
void readWord(uvo_dmac& dmac, const Word* word, uint64_t offset, uint32_t& value, bool secure,
              bool privileged) {
    if (word == nullptr) return;
    const bool allowed = accessAllowed(dmac, *word, offset, secure, privileged, false);
    value = allowed ? dmac.readRegisterByOffset(static_cast<uint32_t>(offset)) : 0;
    fireWithDump(dmac.traceSources().registerRead, *word->reg, allowed, offset, secure, privileged, value);
}

void writeWord(uvo_dmac& dmac, const Word* word, uint64_t offset, uint32_t value, bool secure,
               bool privileged) {
    if (word == nullptr) return;
    const bool allowed = accessAllowed(dmac, *word, offset, secure, privileged, true);
    if (allowed) dmac.writeRegisterByOffset(static_cast<uint32_t>(offset), value);
    const uint32_t updated = word->reg->read();
    fireWithDump(dmac.traceSources().registerWrite, *word->reg, allowed, offset, secure, privileged, value,
                 updated);
}

}  // namespace

void uvo_dmac::reportViolation() {
    if (secureConfiguration_) secureConfiguration_->reportSecurityViolation();
}

bool uvo_dmac::isSecurityViolation(bool secure, uint64_t offset) const {
    return violates(words_.find(offset), secure);
}

void uvo_dmac::readRegister(uint64_t offset, uint32_t& value, bool secure, bool privileged, bool /*debug*/) {
    readWord(*this, words_.find(offset), offset, value, secure, privileged);
}

void uvo_dmac::writeRegister(uint64_t offset, uint32_t value, bool secure, bool privileged, bool /*debug*/) {
    writeWord(*this, words_.find(offset), offset, value, secure, privileged);
}

// The bus accesses look their word up once for the violation test and the access.
qfx::Tx_Result uvo_dmac::read(qfx::ReadTransaction tx) {
    if (disabled_) return qfx::Tx_Result::OK;
    if (!isWordAccess(tx)) return qfx::Tx_Result::ABORT;
    const auto [secure, privileged] = attributesOf(tx);
    const uint64_t offset = tx.getAddress();
    const Word* word = words_.find(offset);
    if (violates(word, secure)) {
        reportViolation();
        if (DMASECCFG_SCFG_CTRL.RSPTYPE_SECACCVIO()) {
            traceSources_->qfxbus_s.fireFourFields(false, true, offset, 4u);
            uint32_t blocked = loadWord(tx.getData());
            readWord(*this, word, offset, blocked, secure, privileged);
            return qfx::Tx_Result::ABORT;
        }
    }
    traceSources_->qfxbus_s.fireFourFields(true, true, offset, 4u);
    // A hole reads 0, not what an earlier access left in the request record.
    uint32_t value = 0;
    readWord(*this, word, offset, value, secure, privileged);
    storeWord(tx.getData(), value);
    return qfx::Tx_Result::OK;
}

qfx::Tx_Result uvo_dmac::write(qfx::WriteTransaction tx) {
    if (disabled_) return qfx::Tx_Result::OK;
    if (!isWordAccess(tx)) return qfx::Tx_Result::ABORT;
    const auto [secure, privileged] = attributesOf(tx);
    const uint64_t offset = tx.getAddress();
    const Word* word = words_.find(offset);
    const bool violation = violates(word, secure);
    if (violation) reportViolation();
    const bool refused = violation && DMASECCFG_SCFG_CTRL.RSPTYPE_SECACCVIO();
    traceSources_->qfxbus_s.fireFourFields(!refused, false, offset, 4u);
    writeWord(*this, word, offset, loadWord(tx.getData()), secure, privileged);
    return refused ? qfx::Tx_Result::ABORT : qfx::Tx_Result::OK;
}

qfx::Tx_Result uvo_dmac::debugRead(qfx::ReadTransaction tx) {
    return read(tx);
}

qfx::Tx_Result uvo_dmac::debugWrite(qfx::WriteTransaction tx) {
    return write(tx);
}

quorix::QEDIReturn_t uvo_dmac::uvo_dmacQEDI::debugRegisterRead(uint32_t offset, uint32_t& value) {
    if (!controller_->isDisabled()) controller_->readRegister(offset, value, true, true, true);
    return quorix::QEDI_RET_OK;
}

quorix::QEDIReturn_t uvo_dmac::uvo_dmacQEDI::debugRegisterWrite(uint32_t offset, uint32_t& value) {
    if (!controller_->isDisabled()) controller_->writeRegister(offset, value, true, true, true);
    return quorix::QEDI_RET_OK;
}
