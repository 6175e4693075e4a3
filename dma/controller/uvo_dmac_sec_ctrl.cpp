/*
 * Runs the secure and non-secure control blocks with one set of code, told apart by a flag that
 * indexes blocks_ and is bound into each register callback. Register accesses arrive through those
 * callbacks, while changes in channel state come in through updateChIntrStatus and the all-channel
 * checks. Both sides meet in STATUS, whose low four bits decide the combined interrupt line of
 * that world. Loops over the channels filter by each channel's current world, so a block acts on
 * its own channels only. Channels must be added in the order of their numbers, because the channel
 * pointer is used as an index.
 */
#include "dma/controller/uvo_dmac_sec_ctrl.h"

#include "dma/controller/uvo_dmac.h"
#include "dma/controller/uvo_dmac_channel.h"
#include "dma/controller/uvo_dmac_enums.h"

namespace ns_uvo_dmac {

namespace {

// The blocks' offsets, and their registers' offsets within them.
constexpr std::uint64_t kSecureBlock = 0x100;
constexpr std::uint64_t kNonSecureBlock = 0x200;
// Added to a block's base: CTRL is at 0x10C in the secure block and at 0x20C in the non-secure
// one.
constexpr std::uint64_t kChIntrStatus = 0x00, kStatus = 0x08, kCtrl = 0x0C, kChPtr = 0x14, kChCfg = 0x18,
                        kStatusPtr = 0xF0, kStatusVal = 0xF4, kSignalPtr = 0xF8, kSignalVal = 0xFC;
// CTRL: the interrupt enables (bits 0-3) and the two all-channel requests.
constexpr std::uint32_t kIntrEnAnyChannel = 1u << 0;
// STATUS: INTR_ bits 0-3, STAT_ bits 17-19 (16 + the INTR_ bit).
constexpr std::uint32_t kIntrAnyChannel = 1u << 0;
constexpr std::uint32_t kIntrAllChannels = 0xEu;
constexpr std::uint32_t kAnyIntr = 0xFu;
// Each result is also a bit number, shared by the enable in CTRL and the interrupt in STATUS, with
// the status flag 16 higher. Paused (3) uses enable bit 3, interrupt bit 3 and status bit 19.
constexpr unsigned kResultIdle = 1;
constexpr unsigned kResultStopped = 2;
constexpr unsigned kResultPaused = 3;
// CHCFG: CHID, CHIDVLD, CHPRIV and the stored rest.
constexpr std::uint32_t kChannelIdMask = 0xFFFF;
constexpr unsigned kIdValidBit = 16;
constexpr unsigned kPrivilegedBit = 17;
constexpr std::uint32_t kChCfgStoredBits = 0xFFFC0000u;
// STATUSPTR and SIGNALPTR selectors.
constexpr std::uint32_t kSelectorMask = 0xF;
constexpr std::uint32_t kSelectEnabled = 0;
constexpr std::uint32_t kSelectStopped = 2;
constexpr std::uint32_t kSelectPaused = 4;
constexpr std::uint32_t kSelectTriggerInRequests = 0;
constexpr std::uint32_t kSelectTriggerOutAcks = 8;

}  // namespace

UvoDmacSecCtrl::UvoDmacSecCtrl(const UvoDmacConfig& config, uvo_dmac& controller)
    : config_(&config), controller_(&controller) {
    for (bool secure : {false, true}) {
        const std::uint64_t base = secure ? kSecureBlock : kNonSecureBlock;
        const auto at = [&](std::uint64_t offset) { return controller.registerHandle(base + offset); };
        // This list must follow the order of the fields in Block.
        blocks_[secure] = {at(kChIntrStatus), at(kStatus),    at(kCtrl),      at(kChPtr),    at(kChCfg),
                           at(kStatusPtr),    at(kStatusVal), at(kSignalPtr), at(kSignalVal)};
        const Block& b = blocks_[secure];
        // The pointer registers get no hooks here; the callbacks read them at the time of each
        // access. The hooks hold this object's address, so it must stay in place while the
        // registers are in use.
        b.chCfg.setWriteCallback(bindMember<&UvoDmacSecCtrl::writeChCfg>(this, secure));
        b.chCfg.setReadCallback(bindMember<&UvoDmacSecCtrl::readChCfg>(this, secure));
        b.ctrl.setWriteCallback(bindMember<&UvoDmacSecCtrl::writeCtrl>(this, secure));
        b.status.setWriteCallback(bindMember<&UvoDmacSecCtrl::writeStatus>(this, secure));
        b.statusVal.setReadCallback(bindMember<&UvoDmacSecCtrl::readStatusVal>(this, secure));
        b.signalVal.setWriteCallback(bindMember<&UvoDmacSecCtrl::writeSignalVal>(this, secure));
        b.signalVal.setReadCallback(bindMember<&UvoDmacSecCtrl::readSignalVal>(this, secure));
    }
}

void UvoDmacSecCtrl::driveCombined(bool secure, bool level) {
    if (secure) {
        controller_->setIrqCombSec(level);
    } else {
        controller_->setIrqCombNonsec(level);
    }
}

// Returns null for a pointer beyond the configured or added channels, and for a channel of the
// other world. Callers then drop the write or read zero.
UvoDmacChannel* UvoDmacSecCtrl::pointedChannel(bool secure) const {
    const std::uint32_t pointer = block(secure).chPtr.read();
    if (pointer >= config_->NUM_CHANNELS || pointer >= channels_.size()) return nullptr;
    UvoDmacChannel* channel = channels_[pointer];
    return channel->channelIsSecure() == secure ? channel : nullptr;
}

// Builds a mask by channel number: if channels 0 and 3 of this world pass the test, the result is
// 0x9.
std::uint32_t UvoDmacSecCtrl::channelBits(bool secure, ChannelTest test) const {
    std::uint32_t bits = 0;
    for (const UvoDmacChannel* channel : channels_)
        if (channel->channelIsSecure() == secure && (channel->*test)())
            bits |= 1u << channel->channelNumber();
    return bits;
}

void UvoDmacSecCtrl::writeChCfg(std::uint32_t value, bool secure) {
    UvoDmacChannel* channel = pointedChannel(secure);
    if (channel == nullptr) return;
    const RegisterHandle& chCfg = block(secure).chCfg;
    // A locked register keeps its word, and that stored word is what is applied to the channel.
    // Unlocked, 0x00030005 gives ID 5, valid and privileged.
    if (chCfg.isWriteLocked()) {
        value = chCfg.value();
    } else {
        chCfg.setValue(value);
    }
    channel->setChannelIdentity(value & kChannelIdMask, ((value >> kIdValidBit) & 1u) != 0,
                                ((value >> kPrivilegedBit) & 1u) != 0);
}

std::uint32_t UvoDmacSecCtrl::readChCfg(std::uint32_t stored, bool secure) {
    const UvoDmacChannel* channel = pointedChannel(secure);
    if (channel == nullptr) return 0;
    const UvoDmacChannel::Identity identity = channel->getChannelIdentity();
    // The identity comes from the channel, since the pointer may have moved since the last write;
    // only bits 18 to 31 come from the register. The word is stored back so that the register
    // agrees with what was read.
    const std::uint32_t word =
        (identity.channelId & kChannelIdMask) | std::uint32_t{identity.idValid} << kIdValidBit |
        std::uint32_t{identity.privileged} << kPrivilegedBit | (stored & kChCfgStoredBits);
    block(secure).chCfg.setValue(word);
    return word;
}

void UvoDmacSecCtrl::writeCtrl(std::uint32_t value, bool secure) {
    const RegisterHandle& ctrl = block(secure).ctrl;
    const std::uint32_t current = ctrl.read();
    // A pending stop or pause request survives the write, so software can raise one but not
    // withdraw it by writing zero. Requests end in checkAllChannels, or for a pause also in
    // writeStatus.
    if (!ctrl.isWriteLocked()) ctrl.setValue(value | (current & (kAllChStop | kAllChPause)));
}

// Writing one to a status flag clears it with its interrupt: 0x00040000 clears bits 18 and 2. The
// low half of the value is ignored, so the any-channel interrupt cannot be cleared here; it goes
// when the channels' own interrupts do.
void UvoDmacSecCtrl::writeStatus(std::uint32_t value, bool secure) {
    const Block& b = block(secure);
    for (unsigned result : {kResultIdle, kResultStopped, kResultPaused}) {
        if (((value >> (16 + result)) & 1u) == 0) continue;
        b.status.setBits(1u << (16 + result) | 1u << result, false);
        if (result != kResultPaused) continue;
        // Acknowledging the pause also resumes this world's channels. The request is dropped
        // first, so a pause check made while they resume finds nothing pending.
        b.ctrl.setBits(kAllChPause, false);
        for (UvoDmacChannel* channel : channels_)
            if (channel->channelIsSecure() == secure) channel->resumeCommand();
    }
    // The line falls only once none of the four interrupts is left, including the any-channel one.
    if ((b.status.value() & kAnyIntr) == 0) driveCombined(secure, false);
}

// Computed from the channels on each read, so the stored word is ignored. Selectors without a case
// read as zero.
std::uint32_t UvoDmacSecCtrl::readStatusVal(std::uint32_t /*stored*/, bool secure) {
    switch (block(secure).statusPtr.read() & kSelectorMask) {
        case kSelectEnabled:
            return channelBits(secure, &UvoDmacChannel::isEnabled);
        case kSelectStopped:
            return channelBits(secure, &UvoDmacChannel::isStopped);
        case kSelectPaused:
            return channelBits(secure, &UvoDmacChannel::isPaused);
        default:
            return 0;
    }
}

void UvoDmacSecCtrl::writeSignalVal(std::uint32_t value, bool secure) {
    if ((block(secure).signalPtr.read() & kSelectorMask) != 0) return;
    for (std::uint32_t port = 0; port < config_->NUM_TRIGGER_IN; ++port) {
        // Software answers only for ports with nothing connected: each set bit for such a port in
        // this world sends a DENY acknowledge. 0x5 addresses ports 0 and 2.
        if (((value >> port) & 1u) == 0 || controller_->isTriggerInputConnected(port)) continue;
        if (controller_->isTriggerInputSecure(port) == secure)
            controller_->sendTriggerInAck(port, true, TriggerAckType::DENY);
    }
}

// Shows live trigger levels, one bit per port; ports of the other world read as zero, so their
// activity is not shown.
std::uint32_t UvoDmacSecCtrl::readSignalVal(std::uint32_t /*stored*/, bool secure) {
    std::uint32_t bits = 0;
    switch (block(secure).signalPtr.read() & kSelectorMask) {
        case kSelectTriggerInRequests:
            for (std::uint32_t port = 0; port < config_->NUM_TRIGGER_IN; ++port)
                if (controller_->isTriggerInputSecure(port) == secure &&
                    controller_->isTriggerInputPending(port))
                    bits |= 1u << port;
            return bits;
        case kSelectTriggerOutAcks:
            for (std::uint32_t port = 0; port < config_->NUM_TRIGGER_OUT; ++port)
                if (controller_->isTriggerOutputSecure(port) == secure &&
                    controller_->triggerOutputAckLevel(port))
                    bits |= 1u << port;
            return bits;
        default:
            return 0;
    }
}

// Updates one channel's bit and derives the any-channel interrupt from the whole word. With
// channels 0 and 2 pending (0x5), clearing channel 0 leaves 0x4 and the interrupt stays; clearing
// channel 2 as well ends it.
void UvoDmacSecCtrl::updateChIntrStatus(unsigned channel, bool secure, bool set) {
    const Block& b = block(secure);
    const std::uint32_t bit = 1u << channel;
    const std::uint32_t current = b.chIntrStatus.read();
    b.chIntrStatus.write(set ? current | bit : current & ~bit);
    if (b.chIntrStatus.read() != 0) {
        // The enable is looked at only during an update, so enabling the interrupt with channels
        // already pending takes effect at the next update.
        if ((b.ctrl.value() & kIntrEnAnyChannel) == 0 || (b.status.value() & kIntrAnyChannel) != 0) return;
        b.status.setBits(kIntrAnyChannel, true);
        driveCombined(secure, true);
        return;
    }
    b.status.setBits(kIntrAnyChannel, false);
    // An all-channel interrupt that is still pending (bits 1 to 3) keeps the shared line high.
    if ((b.status.value() & kIntrAllChannels) == 0) driveCombined(secure, false);
}

// Completes an all-channel operation once each channel of the world meets the condition. A request
// of 0 means that none is needed. A world without channels passes the test at once, so its request
// completes too.
void UvoDmacSecCtrl::checkAllChannels(bool secure, std::uint32_t request, ChannelTest condition,
                                      unsigned result, std::uint32_t cleared) {
    const Block& b = block(secure);
    if (request != 0 && (b.ctrl.value() & request) == 0) return;
    for (const UvoDmacChannel* channel : channels_)
        if (channel->channelIsSecure() == secure && !(channel->*condition)()) return;
    // The status flag is set regardless of the enable, which decides only the interrupt and the
    // line, so software can also poll.
    b.status.setBits(1u << (16 + result), true);
    if (((b.ctrl.value() >> result) & 1u) != 0) {
        b.status.setBits(1u << result, true);
        driveCombined(secure, true);
    }
    b.ctrl.setBits(cleared, false);
}

void UvoDmacSecCtrl::checkAllChStopped(bool secure) {
    // A completed stop drops a pending pause request along with its own.
    checkAllChannels(secure, kAllChStop, &UvoDmacChannel::isStopped, kResultStopped,
                     kAllChStop | kAllChPause);
}

void UvoDmacSecCtrl::checkAllChPaused(bool secure) {
    checkAllChannels(secure, kAllChPause, &UvoDmacChannel::isPaused, kResultPaused, kAllChPause);
}

void UvoDmacSecCtrl::checkAllChIdle(bool secure) {
    // Idle is not requested through CTRL, so there is no request to test or to clear.
    checkAllChannels(secure, 0, &UvoDmacChannel::isDisabled, kResultIdle, 0);
}

}  // namespace ns_uvo_dmac
