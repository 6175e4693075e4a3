// The secure control block's two Tarn maps: the response configuration, the
// non-secure-callable records written to the attribution unit, the
// interrupt inputs with their status, clear and enable registers, and the
// peripheral protection and DMA security words sent to their ports.
#include <cstring>

#include "bus/bridge/idau_region.h"
#include "peripherals/common/identification.h"
#include "peripherals/securectrl/tarn_maps_registers.h"
#include "peripherals/securectrl/tqb2_securectrl.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

namespace {

namespace sc = loom::periph::secctrl;

// The offset's index within a block of four words at `first`, or
// EXPANSION_COUNT when it is outside.
uint32_t expansionIndex(uint32_t offset, uint32_t first) {
    // The lower bound is tested first because the unsigned subtraction below would wrap for an
    // offset under the block. An offset of first + 8 gives index 2, and first + 16 lies past the
    // fourth word and gives the outside value.
    if (offset < first || offset >= first + 4 * sc::EXPANSION_COUNT) return sc::EXPANSION_COUNT;
    return (offset - first) / 4;
}

// BRGINTCLR acts on bits 16 to 31.
constexpr uint32_t kBridgeFirstCleared = 16;

// A region record goes as four 8-byte beats.
constexpr uint32_t kIdauMapRecordBeats = 4;
// The size code is the base-2 logarithm of the beat size: 1 << 3 is 8 bytes.
constexpr int32_t kIdauBeatSizeCode = 3;
// Regions 1 and 3 span 256 MiB from region x 256 MiB.
constexpr uint64_t kIdauRegionSpan = 0x10000000;

bool isSet(loom::SignalState state) {
    return state == loom::SignalState::Asserted;
}

}  // namespace

using SecureCtrl = Component__TQB2_SecureCtrl;

// --- Tarn secure map ---

uint32_t SecureCtrl::readSecureTarn(uint32_t offset) {
    // Identification offsets are decided before any register, so a register placed at one of them
    // would never be read.
    if (loom::periph::isIdentificationOffset(offset))
        return loom::periph::identificationRegister(sc::kTarnSecureIdentification, offset);
    // Each block test leaves n equal to EXPANSION_COUNT on a miss and falls to the next one, so n
    // is used as an array index only after the comparison has bounded it.
    if (uint32_t n = expansionIndex(offset, sc::AHBNSPPCEXP0); n < sc::EXPANSION_COUNT)
        return ahbNsPpcExp_[n];
    if (uint32_t n = expansionIndex(offset, sc::APBNSPPCEXP0); n < sc::EXPANSION_COUNT)
        return apbNsPpcExp_[n];
    if (uint32_t n = expansionIndex(offset, sc::AHBSPPPCEXP0); n < sc::EXPANSION_COUNT)
        return ahbSPPpcExp_[n];
    if (uint32_t n = expansionIndex(offset, sc::APBSPPPCEXP0); n < sc::EXPANSION_COUNT)
        return apbSPPpcExp_[n];
    switch (offset) {
        case sc::SECRESPCFG:
            return secRespCfg_;
        case sc::NSCCFG:
            return nscCfg_;
        // The three status words are not stored. Each read asks the inputs again through
        // answeringInputs, so the result is the state at the moment of the read.
        case sc::SECMPCINTSTATUS:
            return answeringInputs(mpc_in);
        case sc::SECPPCINTSTAT:
            return answeringInputs(ppc_in);
        case sc::SECMSCINTSTAT:
            return answeringInputs(msc_in) & sc::UPPER_HALF_MASK;
        case sc::SECPPCINTEN:
            return secPpcIntEn_;
        case sc::SECMSCINTEN:
            return secMscIntEn_;
        case sc::BRGINTEN:
            return brgIntEn_;
        case sc::APBNSPPC0:
            return apbNsPpc_[0];
        case sc::APBNSPPC1:
            return apbNsPpc_[1];
        case sc::APBSPPPC0:
            return apbSPPpc_[0];
        case sc::APBSPPPC1:
            return apbSPPpc_[1];
        case sc::NSMSCEXP:
            return nsMscExp_;
        default:  // the clear registers, BRGINTSTAT, AHBNSPPC0 and AHBSPPPC0 read 0
            return 0;
    }
}

// Stores the masked value, sends it to the ports that carry it and, where the bus filter may
// depend on it, ends in updateMemoryGating. Offsets without a case are ignored, among them the
// status registers.
void SecureCtrl::writeSecureTarn(uint32_t offset, uint32_t value) {
    // These tests only route the write. writeExpansionWord works out the index again, and also
    // refreshes the gating, so nothing may follow it here.
    if (expansionIndex(offset, sc::AHBNSPPCEXP0) < sc::EXPANSION_COUNT ||
        expansionIndex(offset, sc::APBNSPPCEXP0) < sc::EXPANSION_COUNT ||
        expansionIndex(offset, sc::AHBSPPPCEXP0) < sc::EXPANSION_COUNT ||
        expansionIndex(offset, sc::APBSPPPCEXP0) < sc::EXPANSION_COUNT)
        return writeExpansionWord(offset, value);
    switch (offset) {
        // Only bit 0 is kept. The port is sent on every write, while the costlier gating refresh
        // runs only when the bit has changed; the new value is stored before both.
        case sc::SECRESPCFG: {
            const uint32_t previous = secRespCfg_;
            secRespCfg_ = value & 1;
            sendValue(security_resp, secRespCfg_);
            // The filter's answers on the Tarn platforms follow it.
            if (secRespCfg_ != previous) updateMemoryGating();
            return;
        }
        // The exclusive-or picks out the changed bits, so an attribution record is written only
        // for a region whose setting toggles. With 1 stored, a write of 3 differs in bit 1 alone
        // and programs only NSC_REGION1. Both comparisons need the old value, so nscCfg_ is
        // assigned last.
        case sc::NSCCFG:
            if ((value ^ nscCfg_) & 1) programIdauNsc((value & 1) != 0, sc::NSC_REGION0);
            if ((value ^ nscCfg_) & 2) programIdauNsc((value & 2) != 0, sc::NSC_REGION1);
            nscCfg_ = value & sc::NSCCFG_MASK;
            return;
        // A one clears the input of that number. Passing Released gets by the enable test in
        // ppcInput, so a disabled input is cleared as well. The drive after the loop also covers a
        // write that selects no input.
        case sc::SECPPCINTCLR:
            for (uint32_t i = 0; i < sc::INPUT_COUNT; ++i) {
                if (((value & sc::SECPPCINT_MASK) >> i & 1) == 0) continue;
                ppcFlags_ &= ~(1u << i);
                ppcInput(i, loom::SignalState::Released);
            }
            return driveCombined(ppc_in, ppc_out);
        // Changing the enables leaves the recorded flags alone. An input recorded while enabled
        // stays recorded after it is disabled, and one dropped while disabled does not come back
        // when it is enabled; it has to arrive again.
        case sc::SECPPCINTEN:
            secPpcIntEn_ = value & sc::SECPPCINT_MASK;
            return driveCombined(ppc_in, ppc_out);
        // The flags occupy the upper half only, so the mask makes ones in the lower half harmless,
        // and a single update clears them all without going through mscInput.
        case sc::SECMSCINTCLR:
            mscFlags_ &= ~(value & sc::UPPER_HALF_MASK);
            return driveCombined(msc_in, msc_out);
        case sc::SECMSCINTEN:
            secMscIntEn_ = value & sc::UPPER_HALF_MASK;
            return driveCombined(msc_in, msc_out);
        // There is no bridge flag to clear, so the loop and the call after it only work out the
        // output again.
        case sc::BRGINTCLR:
            for (uint32_t i = kBridgeFirstCleared; i < sc::INPUT_COUNT; ++i)
                if ((value >> i) & 1) bridgeInput(i, loom::SignalState::Released);
            return driveBridge();
        case sc::BRGINTEN:
            brgIntEn_ = value & sc::UPPER_HALF_MASK;
            return driveBridge();
        // These two offsets hold no state. A write is accepted for its gating refresh and the
        // value is discarded.
        case sc::AHBNSPPC0:
        case sc::AHBSPPPC0:
            return updateMemoryGating();
        case sc::APBNSPPC0:
            apbNsPpc_[0] = value & sc::APBNSPPC0_MASK;
            sendValue(apbnsppc0, apbNsPpc_[0]);
            return updateMemoryGating();
        case sc::APBNSPPC1:
            apbNsPpc_[1] = value & sc::APBNSPPC1_MASK;
            sendValue(apbnsppc1, apbNsPpc_[1]);
            return updateMemoryGating();
        // The port gets the secure word without the ports that are non-secure at this moment. With
        // 0b0110 written and 0b0010 in apbNsPpc_[0], it is sent 0b0100, while the register still
        // reads back 0b0110.
        case sc::APBSPPPC0:
            apbSPPpc_[0] = value & sc::APBNSPPC0_MASK;
            sendValue(apbpppc0, apbSPPpc_[0] & ~apbNsPpc_[0]);
            return updateMemoryGating();
        case sc::APBSPPPC1:
            apbSPPpc_[1] = value & sc::APBNSPPC1_MASK;
            sendValue(apbpppc1, apbSPPpc_[1] & ~apbNsPpc_[1]);
            return updateMemoryGating();
        // Bit NSMSCEXP_DMA0_BIT + n belongs to DMA n, and sendDmaSecurity inverts it. AHBSELCTRL0
        // in the TQB2 secure map drives the same dma_secure ports, so the latest write to either
        // register decides their level.
        case sc::NSMSCEXP:
            nsMscExp_ = value & sc::UPPER_HALF_MASK;
            for (uint32_t n = 0; n < dma_secure.size(); ++n)
                sendDmaSecurity(n, nsMscExp_, sc::NSMSCEXP_DMA0_BIT + n);
            return updateMemoryGating();
        default:
            return;
    }
}

// The expansion words lose the bits their disable parameter sets. The
// unprivileged-access ports carry the secure word without the non-secure
// ports.
void SecureCtrl::writeExpansionWord(uint32_t offset, uint32_t value) {
    // The disable parameter is removed before the word is stored, so a disabled bit reads back 0
    // as well as being absent from the port. With a disable word of 0x3, a write of 0xF leaves at
    // most 0xC.
    if (uint32_t n = expansionIndex(offset, sc::AHBNSPPCEXP0); n < sc::EXPANSION_COUNT) {
        ahbNsPpcExp_[n] = value & ~ahbExpDisable_[n] & sc::EXPANSION_MASK;
        sendValue(ahbnsppcexp[n], ahbNsPpcExp_[n]);
    } else if (uint32_t n = expansionIndex(offset, sc::APBNSPPCEXP0); n < sc::EXPANSION_COUNT) {
        apbNsPpcExp_[n] = value & ~apbExpDisable_[n] & sc::EXPANSION_MASK;
        sendValue(apbnsppcexp[n], apbNsPpcExp_[n]);
    } else if (uint32_t n = expansionIndex(offset, sc::AHBSPPPCEXP0); n < sc::EXPANSION_COUNT) {
        // AHB words share ahbExpDisable_ and APB words share apbExpDisable_, so a port disabled
        // for one kind of setting is disabled for the others too.
        ahbSPPpcExp_[n] = value & ~ahbExpDisable_[n] & sc::EXPANSION_MASK;
        sendValue(ahbpppcexp[n], ahbSPPpcExp_[n] & ~ahbNsPpcExp_[n]);
    } else if (uint32_t n = expansionIndex(offset, sc::APBSPPPCEXP0); n < sc::EXPANSION_COUNT) {
        apbSPPpcExp_[n] = value & ~apbExpDisable_[n] & sc::EXPANSION_MASK;
        sendValue(apbpppcexp[n], apbSPPpcExp_[n] & ~apbNsPpcExp_[n]);
    }
    // One refresh serves all four branches, after the new word has been stored.
    updateMemoryGating();
}

// --- Tarn non-secure map: the unprivileged-access words of non-secure
// ports, sent limited to the non-secure ports ---

uint32_t SecureCtrl::readNonSecureTarn(uint32_t offset) {
    if (loom::periph::isIdentificationOffset(offset))
        return loom::periph::identificationRegister(sc::kTarnNonSecureIdentification, offset);
    if (uint32_t n = expansionIndex(offset, sc::AHBNSPPPCEXP0); n < sc::EXPANSION_COUNT)
        return ahbNsPPpcExp_[n];
    if (uint32_t n = expansionIndex(offset, sc::APBNSPPPCEXP0); n < sc::EXPANSION_COUNT)
        return apbNsPPpcExp_[n];
    switch (offset) {
        case sc::APBNSPPPC0:
            return apbNsPPpc_[0];
        case sc::APBNSPPPC1:
            return apbNsPPpc_[1];
        default:  // AHBNSPPPC0 reads 0
            return 0;
    }
}

// Uses the same unprivileged-access ports as the secure map, but keeps the bits that are set in
// the non-secure word instead of those that are clear. With 0b1010 written and 0b0010 non-secure,
// the port is sent 0b0010. The register keeps the whole masked word.
void SecureCtrl::writeNonSecureTarn(uint32_t offset, uint32_t value) {
    if (uint32_t n = expansionIndex(offset, sc::AHBNSPPPCEXP0); n < sc::EXPANSION_COUNT) {
        ahbNsPPpcExp_[n] = value & ~ahbExpDisable_[n] & sc::EXPANSION_MASK;
        sendValue(ahbpppcexp[n], ahbNsPPpcExp_[n] & ahbNsPpcExp_[n]);
        return updateMemoryGating();
    }
    if (uint32_t n = expansionIndex(offset, sc::APBNSPPPCEXP0); n < sc::EXPANSION_COUNT) {
        apbNsPPpcExp_[n] = value & ~apbExpDisable_[n] & sc::EXPANSION_MASK;
        sendValue(apbpppcexp[n], apbNsPPpcExp_[n] & apbNsPpcExp_[n]);
        return updateMemoryGating();
    }
    switch (offset) {
        case sc::AHBNSPPPC0:
            return updateMemoryGating();
        case sc::APBNSPPPC0:
            apbNsPPpc_[0] = value & sc::APBNSPPC0_MASK;
            sendValue(apbpppc0, apbNsPPpc_[0] & apbNsPpc_[0]);
            return updateMemoryGating();
        case sc::APBNSPPPC1:
            apbNsPPpc_[1] = value & sc::APBNSPPC1_MASK;
            sendValue(apbpppc1, apbNsPPpc_[1] & apbNsPpc_[1]);
            return updateMemoryGating();
        default:
            return;
    }
}

// --- interrupt inputs ---

void SecureCtrl::mpcInput(uint32_t index, loom::SignalState state) {
    // Recorded without an enable test, unlike the two kinds of input below. The index must be
    // under 32, or the shift is undefined.
    mpcFlags_ = isSet(state) ? mpcFlags_ | 1u << index : mpcFlags_ & ~(1u << index);
    driveCombined(mpc_in, mpc_out);
}

// An input that arrives set while disabled is dropped.
void SecureCtrl::ppcInput(uint32_t index, loom::SignalState state) {
    // Only an arriving set state is filtered. A release passes even when the input is disabled,
    // otherwise a flag recorded earlier could not be taken back.
    if (isSet(state) && ((secPpcIntEn_ >> index) & 1) == 0) return;
    ppcFlags_ = isSet(state) ? ppcFlags_ | 1u << index : ppcFlags_ & ~(1u << index);
    driveCombined(ppc_in, ppc_out);
}

// Inputs 0 to 15 are recorded in flags 16 to 31.
void SecureCtrl::mscInput(uint32_t index, loom::SignalState state) {
    // Higher indexes are ignored, which also keeps the shifts below within 32 bits. Input 3 uses
    // bit 19 both in the enable word and in the flags.
    if (index >= sc::INPUT_COUNT - sc::MSC_FIRST_RECORDED) return;
    const uint32_t flag = index + sc::MSC_FIRST_RECORDED;
    if (isSet(state) && ((secMscIntEn_ >> flag) & 1) == 0) return;
    mscFlags_ = isSet(state) ? mscFlags_ | 1u << flag : mscFlags_ & ~(1u << flag);
    driveCombined(msc_in, msc_out);
}

// Bridge inputs are not recorded: an enabled one drives the output, which
// no input answers.
void SecureCtrl::bridgeInput(uint32_t index, loom::SignalState) {
    // The state is not even named: an enabled input only causes the output to be worked out again
    // from what the inputs answer.
    if (((brgIntEn_ >> index) & 1) == 0) return;
    driveBridge();
}

// The bit is inverted on its way to the enumeration: a recorded flag gives the state with value 0,
// a clear one the state with value 1. This and the two functions below depend on that numbering of
// SignalState.
loom::SignalState SecureCtrl::mpcValue(uint32_t index) {
    return loom::SignalState(((mpcFlags_ >> index) & 1) ^ 1);
}

loom::SignalState SecureCtrl::ppcValue(uint32_t index) {
    return loom::SignalState(((ppcFlags_ >> index) & 1) ^ 1);
}

loom::SignalState SecureCtrl::mscValue(uint32_t index) {
    return loom::SignalState(((mscFlags_ >> index) & 1) ^ 1);
}

// Bit i of the result stands for input i. An unbound input counts as clear, since calling its
// getValue is not possible.
uint32_t SecureCtrl::answeringInputs(InputPorts& inputs) {
    uint32_t answers = 0;
    for (uint32_t i = 0; i < sc::INPUT_COUNT; ++i) {
        auto& getValue = inputs[i].connector.getValue;
        if (!getValue.isUnbound() && isSet(getValue())) answers |= 1u << i;
    }
    return answers;
}

// Asks the inputs in order and stops at the first that answers set.
void SecureCtrl::driveCombined(InputPorts& inputs, Signal_45& output) {
    // Without a listener the inputs are not asked at all.
    if (output.connector.setValue.isUnbound()) return;
    bool anySet = false;
    for (uint32_t i = 0; i < sc::INPUT_COUNT && !anySet; ++i) {
        auto& getValue = inputs[i].connector.getValue;
        anySet = !getValue.isUnbound() && isSet(getValue());
    }
    // The level is sent on every call, changed or not, so the receiver has to tolerate repeats.
    output.connector.setValue(anySet ? loom::SignalState::Asserted : loom::SignalState::Released);
}

void SecureCtrl::driveBridge() {
    driveCombined(brg_in, brg_out);
}

// --- attribution records ---

// Region 1 (0x10000000 to 0x1FFFFFFF) or 3 (0x30000000 to 0x3FFFFFFF),
// secure, valid, with the non-secure-callable flag: one write of four
// 8-byte beats at address 0 of "idau".
void SecureCtrl::programIdauNsc(bool nonSecureCallable, uint32_t region) {
    // Without a generator or a bound port the record is dropped silently. The caller still stores
    // the NSCCFG bit, so the register reads back as written.
    if (!idauGenerator_ || idau.connector.doWriteAccess.isUnbound()) return;
    qfx::IDAURegion record;
    record.base = region * kIdauRegionSpan;
    // The limit is inclusive. Region 3 gives a base of 0x30000000 and a limit of 0x3FFFFFFF.
    record.limit = record.base + kIdauRegionSpan - 1;
    // The region number goes into the low bits of the attributes beside the flags. VALID is set in
    // both cases, so taking the callable flag away rewrites the record and does not remove it.
    record.attributes =
        region | qfx::IDAURegion::VALID | (nonSecureCallable ? qfx::IDAURegion::NON_SECURE_CALLABLE : 0);
    uint8_t bytes[sizeof record];
    std::memcpy(bytes, &record, sizeof record);  // the record is four little-endian words
    // The burst reads 4 x 8 = 32 bytes from a buffer sized by the record, so the beat count and
    // size code must be changed together with the record's layout.
    idauGenerator_->writeBurst(0, bytes, kIdauBeatSizeCode, kIdauMapRecordBeats, false, nullptr);
}

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
