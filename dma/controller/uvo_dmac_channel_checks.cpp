// A channel's world, identity and privilege, the attributes of its bus
// requests, the checks around its bus accesses, its GPO value and its
// resets.
#include "dma/controller/uvo_dmac.h"
#include "dma/controller/uvo_dmac_channel.h"
#include "dma/controller/uvo_dmac_channel_bits.h"
#include "dma/controller/uvo_dmac_channel_features.h"
#include "dma/controller/uvo_dmac_sec_ctrl.h"
#include "dma/controller/uvo_dmac_status_unit.h"
#include "dma/controller/uvo_dmac_transfer_attributes.h"
#include "dma/controller/uvo_dmac_trigger_routing.h"
#include "runtime/hot_path.h"

namespace ns_uvo_dmac {

using namespace bits;

namespace {

// Applies a channel's security, identity and privilege to its registers and bus requests, judges
// bus results and brings the channel back to its idle state. setChannelIdentity stores what the
// prepare methods later turn into request attributes, so it comes before them. resetRequests
// replaces the source and destination requests, which means their attributes must be prepared
// again afterwards. Two paths lead back to idle: resetOnControllerReset also drops the identity
// and access rights, while clearChannel keeps those and resets registers and status.
constexpr ChannelReg kUserRegisters[] = {ChannelReg::CH_USER0, ChannelReg::CH_USER1, ChannelReg::CH_USER2,
                                         ChannelReg::CH_USER3};

// Recodes the 2-bit share field: 2 stays 2, 3 becomes 1, and both 0 and 1 give 0.
std::uint32_t shareCode(std::uint32_t shareAttr) {
    if (shareAttr == 2) return 2;
    if (shareAttr == 3) return 1;
    return 0;
}

}  // namespace

// Privilege is held twice: identity_ feeds the bus requests, setChannelPrivilege guards the
// registers. Calling only the latter leaves the privilege of the requests unchanged.
void UvoDmacChannel::setChannelIdentity(std::uint32_t channelId, bool idValid, bool privileged) {
    identity_ = {channelId, idValid, privileged};
    setChannelPrivilege(privileged);
}

// The registers and the controller hold opposite senses of the same setting, so both must change
// together.
void UvoDmacChannel::setChannelSecurity(bool secure) {
    for (IRegister* r : registerList_) r->setSecureOnly(secure);
    controller_->setChNonsec(index_, !secure);
}

void UvoDmacChannel::setChannelPrivilege(bool privileged) {
    for (IRegister* r : registerList_) r->setPrivilegedOnly(privileged);
    controller_->setChPriv(index_, privileged);
}

// Unpacks the attribute bits shared by the transfer and link configuration: 0x2A4 gives lo 4, hi
// 0xA and share 2. The caller must have set request.isRead, which goes into the attribute word.
void UvoDmacChannel::fillRequestAttributes(ChannelBusRequest& request, std::uint32_t transferConfig,
                                           bool nonSecure, bool privileged) {
    ChannelRequestAttributes& attributes = request.attributes;
    const std::uint32_t lo = transferConfig & 0xF;
    const std::uint32_t hi = (transferConfig >> 4) & 0xF;
    const std::uint32_t share = (transferConfig >> 8) & 3;
    // The new word is derived from the request's previous one, so the old value must still be in
    // place at this point.
    attributes.word =
        nextAttributeWord(attributes.word, {lo, hi, share, nonSecure, privileged, request.isRead});
    // Without the security extension no request is marked secure, whatever the caller passes.
    attributes.secure = config_->SECEXT_PRESENT && !nonSecure;
    attributes.privileged = privileged;
    // A channel without a valid identity sends 0 as its id.
    attributes.channelId = identity_.idValid ? identity_.channelId : 0;
    attributes.shareCode = shareCode(share);
    attributes.memAttrLo = lo;
    attributes.memAttrHi = hi;
    request.priority = static_cast<std::uint8_t>((reg(ChannelReg::CH_CTRL).value() >> 4) & 0xF);
}

void UvoDmacChannel::prepareTransferAttributes() {
    const bool secureChannel = channelIsSecure();
    auto prepare = [&](ChannelBusRequest& request, ChannelReg config) {
        const std::uint32_t value = reg(config).value();
        // The configuration can only give up rights: a non-secure channel stays non-secure with
        // the bit clear, and a privileged access needs both a privileged channel and the bit set.
        const bool nonSecure = !secureChannel || ((value >> kNonSecAttr) & 1u) != 0;
        const bool privileged = identity_.privileged && ((value >> kPrivAttr) & 1u) != 0;
        fillRequestAttributes(request, value, nonSecure, privileged);
    };
    prepare(sourceRequest_, ChannelReg::CH_SRCTRANSCFG);
    prepare(destinationRequest_, ChannelReg::CH_DESTRANSCFG);
}

void UvoDmacChannel::prepareLinkAttributes() {
    // Set before the attributes are filled, because the direction is part of the attribute word;
    // resetRequests does not touch this request.
    linkRequest_.isRead = true;
    linkRequest_.size = 4;
    linkRequest_.channel = index_;
    // The link attributes carry no security or privilege field: those of the channel hold.
    fillRequestAttributes(linkRequest_, reg(ChannelReg::CH_LINKATTR).value(), !channelIsSecure(),
                          identity_.privileged);
}

// Returns true only when the side may carry on. On false its state is already back at
// WAIT_FOR_START, and the caller must not use the result of the access.
ZRK_HOT bool UvoDmacChannel::busResultCheck(bool isSource, bool ok) {
    // An interrupted command comes before the bus result: even a successful access is dropped, and
    // a failed one is not recorded as an error.
    if (commandInterrupted()) {
        setSideState(isSource, thread_state_t::WAIT_FOR_START);
        setEnabled(false);
        return false;
    }
    if (ok) return true;
    setSideState(isSource, thread_state_t::WAIT_FOR_START);
    const RegisterHandle& errorInfo = reg(ChannelReg::CH_ERRINFO);
    errorInfo.setBits(kErrBus, true);
    if (!sideIdle(!isSource)) {
        // Reported once the other side has stopped at its next boundary;
        // woken, it reaches one even while it waits for data of this side.
        pendingBusErrorSource_ = isSource;
        wakeSide(!isSource);
        return false;
    }
    // The other side is idle as well, so the channel can be disabled and the error reported at
    // once, with the bit that tells read from write.
    setEnabled(false);
    errorInfo.setBits(isSource ? kErrReadResponse : kErrWriteResponse, true);
    statusUnit_->setErr(index_, channelIsSecure());
    return false;
}

// A line is driven high only if it is enabled, its value is 1 and it lies within the width: enable
// 0b0110 and value 0b0011 give 0b0010.
std::uint32_t UvoDmacChannel::gpoDriveValue() const {
    return reg(ChannelReg::CH_GPOEN0).value() & reg(ChannelReg::CH_GPOVAL0).value() &
           lowBitsMask(config_->GPO_WIDTH);
}

void UvoDmacChannel::setGpo(std::uint32_t value) {
    gpoValue_ = value;
    controller_->setGpoOutput(index_, value);
}

// Does nothing unless build bit 18 is clear, the channel is in CH_GPO_MASK and CH_CTRL asks for
// GPO; the outputs then keep their last value.
void UvoDmacChannel::driveGpo() {
    const bool gpoSelectBuilt =
        controller_->channelRegisterHandle(&UvoDmacRegs::offsets_CH_BUILDCFG1, index_).bit(18);
    const bool gpoPresent = ((config_->CH_GPO_MASK >> index_) & 1u) != 0;
    if (!gpoSelectBuilt && gpoPresent && reg(ChannelReg::CH_CTRL).bit(kUseGpo)) setGpo(gpoDriveValue());
}

void UvoDmacChannel::driveGpoUnconditionally() {
    setGpo(gpoDriveValue());
}

void UvoDmacChannel::clearGpo() {
    setGpo(0);
}

// Assigning fresh requests also wipes direction and channel number, which is why they are set
// again here.
void UvoDmacChannel::resetRequests() {
    sourceRequest_ = ChannelBusRequest{};
    sourceRequest_.isRead = true;
    sourceRequest_.channel = index_;
    destinationRequest_ = ChannelBusRequest{};
    destinationRequest_.channel = index_;
}

// Unlike clearCommandState, this also drops the identity, so setChannelIdentity is needed before
// requests carry an id or privilege again.
void UvoDmacChannel::resetTransferState() {
    addressing_.unitsRead = 0;
    link_ = LinkState{};
    sourceState_ = destinationState_ = thread_state_t::WAIT_FOR_START;
    fifo_.clear();
    identity_ = {};
    addressing_.reload = {};
    resetRequests();
    addressing_.fillUnits = 0;
    resetStreamBeats();
    trigger_ = {};
    pendingBusErrorSource_.reset();
    triggerRouting_->releaseChannel(index_);
    setEnabled(false);
}

void UvoDmacChannel::resetOnControllerReset() {
    ++commandGeneration_;
    resetTransferState();
    // With the security extension the registers start out secure-only, which agrees with the
    // non-secure flag cleared below, until setChannelSecurity decides otherwise.
    if (config_->SECEXT_PRESENT)
        for (IRegister* r : registerList_) r->setSecureOnly(true);
    for (IRegister* r : registerList_) r->setPrivilegedOnly(false);
    controller_->setChEnabled(index_, false);
    controller_->setChErr(index_, false);
    controller_->setChStopped(index_, false);
    controller_->setChPaused(index_, false);
    controller_->setChPriv(index_, false);
    controller_->setChNonsec(index_, false);
    triggerMasks_ = {};
    bootLinkCleared_ = false;
    clearGpo();
}

void UvoDmacChannel::unlockUserRegisters() {
    for (ChannelReg user : kUserRegisters) reg(user).setWriteLock(false);
}

// Assembles the bytes with the first one lowest: 0x34, 0x12 become 0x1234. A length above 8 or a
// failed pop gives 0, which looks like real zero data, so check the fill level beforehand.
ZRK_HOT std::uint64_t UvoDmacChannel::popWord(std::uint32_t length) {
    std::uint8_t bytes[8] = {};
    // The length is tested first so that the pop cannot write past the 8-byte buffer.
    if (length > sizeof bytes || !fifo_.pop(bytes, length)) return 0;
    std::uint64_t word = 0;
    for (std::uint32_t i = 0; i < length; ++i) word |= std::uint64_t{bytes[i]} << (8 * i);
    return word;
}

void UvoDmacChannel::resetChannelRegisters() {
    const ChannelFeatures features(*config_);
    // Resets a register only if the table marks it for clearing and the configuration has the
    // feature it belongs to.
    for (const HeldRegisterUse& use : kHeldRegisterUses)
        if (use.clearReset && features.has(use.feature)) reg(use.which).reset();
    // The user registers stay locked against writes until unlockUserRegisters is called.
    for (ChannelReg user : kUserRegisters) reg(user).setWriteLock(true);
    addressing_.templatePosition = {};
}

void UvoDmacChannel::resetStreamBeats() {
    streamOutBeat_ = StreamBeat{};
    streamInBeat_ = StreamBeat{};
    streamOutBeat_.channel = streamInBeat_.channel = index_;
}

// Resets internal state only; the enable state, trigger routing and registers are left to
// clearChannel.
void UvoDmacChannel::clearCommandState() {
    link_ = LinkState{};
    sourceState_ = destinationState_ = thread_state_t::WAIT_FOR_START;
    fifo_.clear();
    addressing_.reload = {};
    resetRequests();
    resetStreamBeats();
    // These counters go back together because destinationReady compares them with each other.
    addressing_.fillUnits = addressing_.unitsRead = addressing_.unitsWritten = 0;
    addressing_.templatePosition = {};
    trigger_ = {};
    pendingBusErrorSource_.reset();
}

void UvoDmacChannel::clearChannel() {
    clearCommandState();
    triggerRouting_->releaseChannel(index_);
    setEnabled(false);
    resetChannelRegisters();
    // The interrupts and output levels raised by the status go with it.
    statusUnit_->dropInterrupts(index_, channelIsSecure());
    statusUnit_->lowerStatusOutputs(index_);
    reg(ChannelReg::CH_STATUS).reset();
    reg(ChannelReg::CH_CMD).reset();
    reg(ChannelReg::CH_ERRINFO).reset();
}

}  // namespace ns_uvo_dmac
