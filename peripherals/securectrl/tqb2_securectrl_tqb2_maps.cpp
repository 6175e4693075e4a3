// The secure control block's bus accesses and its two TQB2 maps: control,
// CPU wait, error state, the window select and access controls, and the
// flash and SRAM gating sets with the refresh of the gating objects.
#include "peripherals/common/access_rules.h"
#include "peripherals/common/identification.h"
#include "peripherals/common/register_lanes.h"
#include "peripherals/securectrl/gating_geometry.h"
#include "peripherals/securectrl/tqb2_maps_registers.h"
#include "peripherals/securectrl/tqb2_securectrl.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

namespace {

namespace sc = loom::periph::secctrl;
using loom::periph::AccessRule;

// The number must be under 32, or the shift is undefined.
bool bit(uint32_t value, uint32_t number) {
    return ((value >> number) & 1) != 0;
}

// A set bit drives the line set, a clear bit clear.
loom::SignalState levelOf(bool set) {
    return set ? loom::SignalState::Asserted : loom::SignalState::Released;
}

}  // namespace

using SecureCtrl = Component__TQB2_SecureCtrl;

// --- device accesses ---

template <uint32_t (SecureCtrl::*Read)(uint32_t)>
qfx::Tx_Result SecureCtrl::deviceRead(const qfx::ReadTransaction& tx) {
    // One body serves the reads of all four maps; the map's read function is a template argument.
    // Both tests come before the call, so a refused access never reaches a register.
    if (!loom::periph::acceptsRead(AccessRule::WordRegister, tx) || !loom::periph::isPrivileged(tx))
        return loom::periph::REFUSED_ACCESS;
    loom::periph::answerRegisterRead(tx, (this->*Read)(loom::periph::registerWordOffset(tx)));
    return qfx::Tx_Result::OK;
}

// Writes of 1, 2 or 4 bytes at a multiple of 4: the supplied bytes,
// zero-extended.
template <void (SecureCtrl::*Write)(uint32_t, uint32_t)>
qfx::Tx_Result SecureCtrl::tqb2DeviceWrite(const qfx::WriteTransaction& tx) {
    // Partial writes are not merged with the stored register. A 1-byte write of 0x05 arrives at
    // the map as 0x00000005, so the upper bits are written as zeros.
    if (!loom::periph::acceptsWrite(AccessRule::WordLanes, tx) || !loom::periph::isPrivileged(tx))
        return loom::periph::REFUSED_ACCESS;
    (this->*Write)(loom::periph::registerWordOffset(tx), loom::periph::writtenRegisterValue(tx));
    return qfx::Tx_Result::OK;
}

// 1- and 2-byte writes succeed and change nothing.
template <void (SecureCtrl::*Write)(uint32_t, uint32_t)>
qfx::Tx_Result SecureCtrl::tarnDeviceWrite(const qfx::WriteTransaction& tx) {
    const uint32_t width = tx.getAccessWidth();
    // Decided before the rule and the privilege test, so a narrow write gets OK whatever its
    // privilege.
    if (width == 1 || width == 2) return qfx::Tx_Result::OK;
    if (!loom::periph::acceptsWrite(AccessRule::ExactlyFour, tx) || !loom::periph::isPrivileged(tx))
        return loom::periph::REFUSED_ACCESS;
    (this->*Write)(loom::periph::registerWordOffset(tx), loom::periph::writtenRegisterValue(tx));
    return qfx::Tx_Result::OK;
}

qfx::Tx_Result SecureCtrl::readTqb2Secure(qfx::ReadTransaction tx) {
    return deviceRead<&SecureCtrl::readSecureTqb2>(tx);
}
qfx::Tx_Result SecureCtrl::writeTqb2Secure(qfx::WriteTransaction tx) {
    return tqb2DeviceWrite<&SecureCtrl::writeSecureTqb2>(tx);
}
qfx::Tx_Result SecureCtrl::readTqb2NonSecure(qfx::ReadTransaction tx) {
    return deviceRead<&SecureCtrl::readNonSecureTqb2>(tx);
}
qfx::Tx_Result SecureCtrl::writeTqb2NonSecure(qfx::WriteTransaction tx) {
    return tqb2DeviceWrite<&SecureCtrl::writeNonSecureTqb2>(tx);
}
qfx::Tx_Result SecureCtrl::readTarnSecure(qfx::ReadTransaction tx) {
    return deviceRead<&SecureCtrl::readSecureTarn>(tx);
}
// The Tarn maps use the write path that acts on 4-byte accesses alone, while the TQB2 maps above
// also act on narrower ones.
qfx::Tx_Result SecureCtrl::writeTarnSecure(qfx::WriteTransaction tx) {
    return tarnDeviceWrite<&SecureCtrl::writeSecureTarn>(tx);
}
qfx::Tx_Result SecureCtrl::readTarnNonSecure(qfx::ReadTransaction tx) {
    return deviceRead<&SecureCtrl::readNonSecureTarn>(tx);
}
qfx::Tx_Result SecureCtrl::writeTarnNonSecure(qfx::WriteTransaction tx) {
    return tarnDeviceWrite<&SecureCtrl::writeNonSecureTarn>(tx);
}

// --- the debug view ---

uint32_t SecureCtrl::readRegister(uint32_t number) {
    // The four maps share one number space. The bases are tested from the highest down, because a
    // number in a higher map also passes the tests for the lower ones. The map functions are
    // called directly, so the width and privilege rules of the bus accesses do not apply here.
    if (number >= sc::TARN_NONSECURE_BASE) return readNonSecureTarn(number - sc::TARN_NONSECURE_BASE);
    if (number >= sc::TARN_SECURE_BASE) return readSecureTarn(number - sc::TARN_SECURE_BASE);
    if (number >= sc::TQB2_NONSECURE_BASE) return readNonSecureTqb2(number - sc::TQB2_NONSECURE_BASE);
    return readSecureTqb2(number);
}

// A write made here has the same effects as one from the bus: ports are sent, outputs driven and
// the gating refreshed.
void SecureCtrl::writeRegister(uint32_t number, uint32_t value) {
    if (number >= sc::TARN_NONSECURE_BASE)
        writeNonSecureTarn(number - sc::TARN_NONSECURE_BASE, value);
    else if (number >= sc::TARN_SECURE_BASE)
        writeSecureTarn(number - sc::TARN_SECURE_BASE, value);
    else if (number >= sc::TQB2_NONSECURE_BASE)
        writeNonSecureTqb2(number - sc::TQB2_NONSECURE_BASE, value);
    else
        writeSecureTqb2(number, value);
}

// --- TQB2 secure map ---

uint32_t SecureCtrl::readSecureTqb2(uint32_t offset) {
    // Both gating sets have the same layout, so the offset is made relative to its set and one
    // function serves flash and SRAM.
    if (offset >= sc::FLASH_SET && offset < sc::FLASH_SET + sc::X_SET_BYTES)
        return readGatingRegister(flash_, offset - sc::FLASH_SET);
    if (offset >= sc::SRAM_SET && offset < sc::SRAM_SET + sc::X_SET_BYTES)
        return readGatingRegister(sram_, offset - sc::SRAM_SET);
    if (loom::periph::isIdentificationOffset(offset))
        return loom::periph::identificationRegister(sc::kTqb2SecureIdentification, offset);
    switch (offset) {
        case sc::CTRL:
            return ctrl_;
        case sc::NSC_STATUS:
            // Assembled from two separate flags: with only nscCfg1_ set it reads 2. There is no
            // case for it on the write side, so writes are ignored.
            return (nscCfg0_ ? 1u : 0u) | (nscCfg1_ ? 2u : 0u);
        case sc::SEC_ERR_STATE:
            return secErrState_;
        case sc::CPUWAIT:
            return cpuWait_;
        case sc::AHBSELCTRL0:
            return ahbSelCtrl0_;
        case sc::APBSELCTRL0:
            return apbSelCtrl0_;
        case sc::AHBSAPCTRL0:
            return ahbSApCtrl0_;
        case sc::APBSAPCTRL0:
            return apbSApCtrl0_;
        default:
            return 0;
    }
}

void SecureCtrl::writeSecureTqb2(uint32_t offset, uint32_t value) {
    if (offset >= sc::FLASH_SET && offset < sc::FLASH_SET + sc::X_SET_BYTES)
        return writeGatingRegister(flash_, offset - sc::FLASH_SET, value);
    if (offset >= sc::SRAM_SET && offset < sc::SRAM_SET + sc::X_SET_BYTES)
        return writeGatingRegister(sram_, offset - sc::SRAM_SET, value);
    switch (offset) {
        case sc::CTRL:
            return writeCtrl(value);
        // Writing a one clears that bit. From 0b101, a write of 0b001 leaves 0b100. The gating
        // objects hold a pointer to this same word, see refreshGating.
        case sc::SEC_ERR_STATE:
            secErrState_ &= ~value;
            return;
        case sc::CPUWAIT:
            return writeCpuWait(value & sc::CPUWAIT_MASK);
        // An unchanged value returns before anything is sent. Otherwise the word is stored and the
        // DMA levels sent first, and the gating is refreshed last.
        case sc::AHBSELCTRL0:
            if ((value & sc::AHBSELCTRL0_MASK) == ahbSelCtrl0_) return;
            writeAhbSelCtrl0(value & sc::AHBSELCTRL0_MASK);
            return updateMemoryGating();
        case sc::APBSELCTRL0:
            return writeMasked(apbSelCtrl0_, value, sc::APB_CONTROL_MASK);
        case sc::AHBSAPCTRL0:
            return writeMasked(ahbSApCtrl0_, value, sc::AHB_ACCESS_MASK);
        case sc::APBSAPCTRL0:
            return writeMasked(apbSApCtrl0_, value, sc::APB_CONTROL_MASK);
        default:
            return;
    }
}

// The early return spares a bus map refresh when nothing changes. The value is stored first
// because the refresh reads it. The reference may name an element of a gating table that
// refreshGating can resize, so it must not be used after the call.
void SecureCtrl::writeMasked(uint32_t& stored, uint32_t value, uint32_t mask) {
    if ((value & mask) == stored) return;
    stored = value & mask;
    updateMemoryGating();
}

void SecureCtrl::writeCtrl(uint32_t value) {
    // The forced bits are set whatever is written, so once ctrl_ holds them they no longer count
    // as changed.
    const uint32_t next = value | sc::CTRL_FORCED;
    const uint32_t changed = next ^ ctrl_;
    if (platformType_ == 0) {
        // The order of the array is the bit order: bit 0 drives dbgen_out and bit 3 spniden_out.
        // Only changed bits are sent, and only on platform type 0; other types still store them.
        Signal_45* debugOutputs[sc::CTRL_DEBUG_OUTPUTS] = {&dbgen_out, &niden_out, &spiden_out, &spniden_out};
        for (uint32_t i = 0; i < sc::CTRL_DEBUG_OUTPUTS; ++i)
            if (bit(changed, i)) send(*debugOutputs[i], levelOf(bit(value, i)));
    }
    // Outside the platform test, so this output follows its bit on every platform type.
    if (bit(changed, sc::CTRL_NSDEFSLV_BIT)) send(nsdefslv_out, levelOf(bit(value, sc::CTRL_NSDEFSLV_BIT)));
    // Stored after the comparison with the old value. Unlike writeMasked, the refresh below runs
    // even when the write changed nothing.
    ctrl_ = next;
    updateMemoryGating();
}

void SecureCtrl::writeCpuWait(uint32_t value) {
    // On other platform types the write has no effect at all, and the register keeps its value.
    if (platformType_ != 0) return;
    // Only lines whose bit differs are sent. With 0b01 stored, a write of 0b11 sends
    // cpuwait_out[1] alone. The loop needs the old word, so cpuWait_ is assigned after it.
    for (uint32_t i = 0; i < cpuwait_out.size(); ++i)
        if (bit(value ^ cpuWait_, i)) send(cpuwait_out[i], levelOf(bit(value, i)));
    cpuWait_ = value;
}

// The sense is inverted: a clear bit asserts the secure line and a set bit releases it. Both
// register maps come through here, each with its own word and bit position.
void SecureCtrl::sendDmaSecurity(uint32_t n, uint32_t word, uint32_t position) {
    send(dma_secure[n], levelOf(!bit(word, position)));
}

// Bits 8 and 9 hold the security of dma0 and dma1.
void SecureCtrl::writeAhbSelCtrl0(uint32_t value) {
    // Sends both levels even if one bit changed; the register write skips the call for an equal
    // value. A value of 0x100 releases the line of dma0 and asserts that of dma1.
    ahbSelCtrl0_ = value;
    for (uint32_t n = 0; n < sc::AHBSELCTRL0_DMA_COUNT; ++n)
        sendDmaSecurity(n, value, sc::AHBSELCTRL0_DMA0_BIT + n);
}

// --- TQB2 non-secure map ---

uint32_t SecureCtrl::readNonSecureTqb2(uint32_t offset) {
    // This map answers with its two registers alone; it has no identification block, and other
    // offsets read 0.
    switch (offset) {
        case sc::AHBNSAPCTRL0:
            return ahbNsApCtrl0_;
        case sc::APBNSAPCTRL0:
            return apbNsApCtrl0_;
        default:
            return 0;
    }
}

void SecureCtrl::writeNonSecureTqb2(uint32_t offset, uint32_t value) {
    switch (offset) {
        case sc::AHBNSAPCTRL0:
            return writeMasked(ahbNsApCtrl0_, value, sc::AHB_ACCESS_MASK);
        case sc::APBNSAPCTRL0:
            return writeMasked(apbNsApCtrl0_, value, sc::AHB_ACCESS_MASK);
        default:
            return;
    }
}

// --- flash and SRAM gating sets ---

uint32_t SecureCtrl::readGatingRegister(GatedMemory& memory, uint32_t offset) const {
    switch (offset) {
        case sc::X_CTRL:
            // The supported bit is merged in at each read and is not kept in ctrl. The conversion
            // to 32 bits comes before the shift.
            return memory.ctrl | (uint32_t{memory.watermarkSupported} << sc::X_CTRL_WATERMARK_SUPPORTED_BIT);
        case sc::X_WMK_RBAR:
            return memory.rbar;
        case sc::X_WMK_RLAR:
            return memory.rlar;
        case sc::X_BLK_MAX:
            return memory.blkMax;
        case sc::X_BLK_CFG:
            return memory.blockCfg;
        case sc::X_BLK_IDX:
            return memory.blkIdx;
        case sc::X_BLK_LUT:
            // An index past the table reads 0. The index does not advance by itself, so a reader
            // must set X_BLK_IDX for each word.
            return memory.blkIdx < memory.gating.lut.size() ? memory.gating.lut[memory.blkIdx] : 0;
        default:
            return 0;
    }
}

void SecureCtrl::writeGatingRegister(GatedMemory& memory, uint32_t offset, uint32_t value) {
    switch (offset) {
        case sc::X_CTRL:
            return writeMasked(memory.ctrl, value, sc::X_CTRL_MASK);
        case sc::X_WMK_RBAR:
            return writeMasked(memory.rbar, value, sc::X_WMK_RBAR_MASK);
        case sc::X_WMK_RLAR:
            // The bits of X_WMK_RLAR_SET are added before the comparison, so they read back as
            // ones and a write that differs only in them counts as unchanged. The full mask keeps
            // them.
            return writeMasked(memory.rlar, value | sc::X_WMK_RLAR_SET, ~uint32_t{0});
        case sc::X_BLK_IDX:
            // An index above the maximum is ignored and the previous one stays selected. No
            // refresh is needed, since the index only selects a table word and takes no part in
            // gating.
            if (value <= memory.blkMax) memory.blkIdx = value;
            return;
        case sc::X_BLK_LUT:
            // Tested again here because blkMax and the length of the table are separate values. A
            // changed word refreshes the gating through writeMasked.
            if (memory.blkIdx < memory.gating.lut.size())
                writeMasked(memory.gating.lut[memory.blkIdx], value, ~uint32_t{0});
            return;
        default:
            return;
    }
}

// Derives the whole setup of the gating object from the register values, so it can be repeated at
// will. The table is the exception: it lives in the object and is only resized.
void SecureCtrl::refreshGating(GatedMemory& memory) {
    const sc::GatingGeometry geometry = sc::gatingGeometry(memory.blockCfg);
    TQB2MemGating& gating = memory.gating;
    gating.lutEnabled = (memory.ctrl & sc::X_CTRL_LUT) != 0;
    gating.wrapSize = sc::GATING_WINDOW;
    // The enable bit can be written on a memory without watermark support, but it takes effect
    // only when support is present.
    gating.rangeEnabled = (memory.ctrl & sc::X_CTRL_WATERMARK) != 0 && memory.watermarkSupported;
    gating.rangeLow = memory.rbar;
    gating.rangeHigh = memory.rlar;
    gating.errorResponse = (memory.ctrl & sc::X_CTRL_ERROR_RESPONSE) != 0;
    gating.blockSize = geometry.blockSize;
    gating.wordSpan = geometry.wordSpan;
    // Words already in the table keep their values and added ones start at 0. The size has to
    // match the geometry set just above, since gate bits are looked up by wordSpan and blockSize.
    gating.lut.resize(geometry.tableWords, 0);
    // Both memories report into the one error word, each under its own bit. The pointer leads into
    // this component, which must therefore stay at its address while the gating is in use.
    gating.statusRegister = &secErrState_;
    gating.statusBit = memory.statusBit;
}

// Both objects are brought up to date before the mapper is told, so a route decided as a result of
// the notification already sees the new settings.
void SecureCtrl::updateMemoryGating() {
    refreshGating(flash_);
    refreshGating(sram_);
    if (!mapperControl_.connector.allBusMapChanging.isUnbound()) mapperControl_.connector.allBusMapChanging();
}

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
