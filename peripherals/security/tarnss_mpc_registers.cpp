// The register block of the memory protection controller: the register
// routines shared by the bus and the debug view, and the bus's checks.
#include "framework/connect/behaviour_binding.h"
#include "peripherals/common/identification.h"
#include "peripherals/common/register_lanes.h"
#include "peripherals/security/mpc_registers.h"
#include "peripherals/security/tarnss_mpc.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

namespace {

namespace mpc = loom::periph::mpc_reg;

// A wider beat would span more than one 32-bit register, and the register routines handle one
// register per call.
constexpr uint32_t kMaxBeatBytes = 4;
constexpr uint32_t kBit0 = 1;

bool beatsFit(const qfx::TransactionBase& tx) {
    return tx.getAccessWidth() <= kMaxBeatBytes;
}

// A clear SECURITY_BIT0 marks a secure access. Only deviceWrite asks for it, so privileged
// non-secure software can read the registers but not change them.
bool secure(const qfx::TransactionBase& tx) {
    return (tx.getAttributeFlags() & qfx::attr::SECURITY_BIT0) == 0;
}

}  // namespace

using MpcComponent = Component__TarnSS_MemoryProtectionController;

// The checks come before readRegister because a read of BLK_LUT can advance BLK_IDX, and a refused
// read must leave the index where it was.
qfx::Tx_Result MpcComponent::deviceRead(qfx::ReadTransaction tx) {
    if (!beatsFit(tx) || !loom::periph::isPrivileged(tx)) return qfx::Tx_Result::ABORT;
    loom::periph::answerRegisterRead(tx, readRegister(loom::periph::registerWordOffset(tx)));
    return qfx::Tx_Result::OK;
}

qfx::Tx_Result MpcComponent::deviceWrite(qfx::WriteTransaction tx) {
    if (!beatsFit(tx) || !loom::periph::isPrivileged(tx) || !secure(tx)) return qfx::Tx_Result::ABORT;
    writeRegister(loom::periph::registerWordOffset(tx), loom::periph::writtenRegisterValue(tx));
    return qfx::Tx_Result::OK;
}

bool MpcComponent::locked() const {
    return (ctrl_ & mpc::CTRL_SECURITY_LOCK) != 0;
}

// Auto-increment stops at mpc::BLK_MAX.
void MpcComponent::advanceIndex() {
    // With blkMax_ 3 the index goes 2, 3, 3: further BLK_LUT accesses keep hitting the last word
    // instead of wrapping to 0.
    if ((ctrl_ & mpc::CTRL_AUTO_INCREMENT) != 0 && blkIdx_ < blkMax_) ++blkIdx_;
}

// The value is taken before the index moves, so a read of BLK_LUT returns the word that BLK_IDX
// named when the access began.
uint32_t MpcComponent::readRegister(uint32_t offset) {
    const uint32_t value = registerValue(offset);
    if (offset == mpc::BLK_LUT) advanceIndex();
    return value;
}

uint32_t MpcComponent::peekRegister(uint32_t offset) {
    return registerValue(offset);
}

uint32_t MpcComponent::registerValue(uint32_t offset) const {
    if (loom::periph::isIdentificationOffset(offset))
        return loom::periph::identificationRegister(mpc::kMpcIdentification, offset);
    switch (offset) {
        case mpc::CTRL:
            return ctrl_;
        case mpc::BLK_MAX:
            return blkMax_;
        case mpc::BLK_CFG:
            return blkCfg_;
        case mpc::BLK_IDX:
            return blkIdx_;
        case mpc::BLK_LUT:
            // An index the table does not reach (a gate covering the whole
            // 32-bit space) reads 0.
            return blkIdx_ < gating_.lut.size() ? gating_.lut[blkIdx_] : 0;
        case mpc::INT_STAT:
            return intStat_ ? 1 : 0;
        case mpc::INT_EN:
            return intEn_;
        case mpc::INT_INFO1:
            return gating_.infoAddress;
        case mpc::INT_INFO2:
            // Gate 1, non-secure 1 and master 5 give 0x30005; master bits above 15 are cut off so
            // that they cannot spill into the two flags.
            return (uint32_t{gating_.infoGate} << 17) | (uint32_t{gating_.infoNonSecure} << 16) |
                   (gating_.infoMaster & 0xFFFF);
        default:
            return 0;
    }
}

void MpcComponent::writeRegister(uint32_t offset, uint32_t value) {
    switch (offset) {
        case mpc::CTRL:
            if (locked()) return;
            ctrl_ = value & mpc::CTRL_WRITABLE;
            // The request is acknowledged within the same write, so software polling CTRL sees the
            // acknowledge bit at its next read.
            if (ctrl_ & mpc::CTRL_GATING_REQUEST) ctrl_ |= mpc::CTRL_GATING_ACKNOWLEDGE;
            // This must precede the notification below, so that accesses released by it are routed
            // under the new settings.
            refreshGating();
            if ((ctrl_ & mpc::CTRL_GATING_REQUEST) == 0) {
                ++gatingReleases_;
                if (!threadEventControl_.connector.notify.isUnbound()) threadEventControl_.connector.notify();
            }
            return;
        case mpc::BLK_IDX:
            // An index above blkMax_ is dropped and the old one stays, which keeps blkIdx_ within
            // 0 to blkMax_.
            if (value <= blkMax_) blkIdx_ = value;
            return;
        case mpc::BLK_LUT:
            if (locked()) return;
            // Beyond the table (a gate covering the whole 32-bit space) a
            // write is ignored.
            if (blkIdx_ < gating_.lut.size()) gating_.lut[blkIdx_] = value;
            // The index advances even when the word was ignored, and refreshGating then drops the
            // routes that were decided from the old table word.
            advanceIndex();
            refreshGating();
            return;
        case mpc::INT_CLEAR:
            if ((value & kBit0) == 0) return;
            driveInterrupt(loom::SignalState::Released);
            intStat_ = false;
            return;
        case mpc::INT_EN:
            if (locked()) return;
            intEn_ = value & kBit0;
            // Only the flag is copied, without refreshGating, so routes already made stay in
            // place.
            gating_.interruptEnabled = intEn_ != 0;
            return;
        case mpc::INT_SET:
            // Software can raise the interrupt only while INT_EN bit 0 is set; otherwise neither
            // the line nor intStat_ changes.
            if ((value & kBit0) == 0 || (intEn_ & kBit0) == 0) return;
            driveInterrupt(loom::SignalState::Asserted);
            intStat_ = true;
            return;
        default:
            return;
    }
}

void MpcComponent::refreshGating() {
    gating_.lutEnabled = true;
    gating_.wrapSize = geometry_.wrapSize;
    gating_.rangeEnabled = false;
    gating_.rangeLow = 0;
    gating_.rangeHigh = 0;
    gating_.errorResponse = (ctrl_ & mpc::CTRL_ERROR_RESPONSE) != 0;
    gating_.blockSize = geometry_.blockSize;
    gating_.wordSpan = geometry_.wordSpan;
    // Words already programmed survive the resize, and added ones start at 0, which makes their
    // blocks secure.
    gating_.lut.resize(geometry_.tableWords, 0);
    gating_.interruptEnabled = (intEn_ & kBit0) != 0;
    // The routes are dropped last, so that each new decision finds the fields above already
    // updated.
    dropRoutes();
}

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
