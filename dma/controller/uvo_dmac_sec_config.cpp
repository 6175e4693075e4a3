/*
 * Tracks register access violations with their interrupt line, and moves channels between the
 * secure and non-secure worlds. The constructor hooks writes to the status and channel security
 * registers to this object; a report sets the status, a status write clears it, and the line is
 * driven to match. Channels have to be added before a security write can affect them, since bits
 * without a channel are not accepted.
 */
#include "dma/controller/uvo_dmac_sec_config.h"

#include "dma/controller/uvo_dmac.h"
#include "dma/controller/uvo_dmac_channel.h"

namespace ns_uvo_dmac {

namespace {

constexpr std::uint32_t kIntrEnViolation = 1u << 0;
constexpr std::uint32_t kIntrViolation = 1u << 0;
constexpr std::uint32_t kStatViolation = 1u << 16;
// INTR_DONE to INTR_STOPPED and the three wait interrupts of CH_STATUS.
constexpr std::uint32_t kChannelInterrupts = 0x0000070Fu;

}  // namespace

UvoDmacSecConfig::UvoDmacSecConfig(const UvoDmacConfig& config, uvo_dmac& controller)
    : config_(config),
      controller_(&controller),
      ctrl_(controller.DMASECCFG_SCFG_CTRL),
      intrStatus_(controller.DMASECCFG_SCFG_INTRSTATUS),
      chSec_(controller.DMASECCFG_SCFG_CHSEC0) {
    intrStatus_.setWriteCallback(bindMember<&UvoDmacSecConfig::writeIntrStatus>(this));
    chSec_.setWriteCallback(bindMember<&UvoDmacSecConfig::writeChSec>(this));
}

// The status bit is set even with the interrupt disabled. The interrupt and line rise only if
// enabled and not already pending, so enabling it later raises nothing here until the next
// violation.
void UvoDmacSecConfig::reportSecurityViolation() {
    intrStatus_.setBits(kStatViolation, true);
    if ((ctrl_.value() & kIntrEnViolation) == 0 || (intrStatus_.value() & kIntrViolation) != 0) return;
    intrStatus_.setBits(kIntrViolation, true);
    controller_->setIrqSecViolErr(true);
}

void UvoDmacSecConfig::updateViolationIrq() {
    controller_->setIrqSecViolErr((intrStatus_.value() & kIntrViolation) != 0);
}

// Writing one to bit 16 clears both the status and the interrupt: 0x10000 clears the pair, 0x1
// changes nothing.
void UvoDmacSecConfig::writeIntrStatus(std::uint32_t value) {
    if ((value & kStatViolation) == 0) return;
    intrStatus_.setBits(kStatViolation, false);
    if ((intrStatus_.value() & kIntrViolation) == 0) return;
    intrStatus_.setBits(kIntrViolation, false);
    controller_->setIrqSecViolErr(false);
}

// A set bit means non-secure. Only channels that are disabled and have no pending interrupt change
// world; refused bits keep their old value. With 0b0001 stored and 0b0110 written, bits 0 to 2
// differ; if channel 1 is enabled, 0b0101 is accepted and 0b0100 is stored.
void UvoDmacSecConfig::writeChSec(std::uint32_t value) {
    const std::uint32_t current = chSec_.value();
    const std::uint32_t changed = value ^ current;
    std::uint32_t accepted = 0;
    for (UvoDmacChannel* channel : channels_) {
        const std::uint32_t bit = 1u << channel->channelNumber();
        if ((changed & bit) == 0 || channel->isEnabled()) continue;
        if ((channel->reg(ChannelReg::CH_STATUS).value() & kChannelInterrupts) != 0) continue;
        // Cleared before the switch, so that the old world's setup does not carry over into the
        // new one.
        channel->clearChannel();
        channel->setChannelSecurity((value & bit) == 0);
        accepted |= bit;
    }
    if (!chSec_.isWriteLocked()) chSec_.setValue(current ^ accepted);
}

}  // namespace ns_uvo_dmac
