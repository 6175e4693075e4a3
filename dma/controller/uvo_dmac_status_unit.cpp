/*
 * Turns channel events into CH_STATUS bits, interrupt lines, output signals and trace events. set
 * and clear serve the seven interrupt conditions through one bit table, while paused and
 * resume-wait have their own methods and no pending flag. updateChannelIrq reduces a channel's
 * pending flags to one line level, and publishStatus compares with the last traced bits so that
 * repeats stay silent. init must run first: before it there are no channels, and a call for one
 * throws from at().
 */
#include "dma/controller/uvo_dmac_status_unit.h"

#include <utility>

#include "dma/controller/uvo_dmac.h"
#include "dma/controller/uvo_dmac_trace_sources.h"

namespace ns_uvo_dmac {

namespace {

// CH_STATUS bit of each condition's status; its interrupt bit in CH_STATUS
// and its enable in CH_INTREN share one position.
struct ConditionBits {
    std::uint32_t status;
    std::uint32_t interrupt;
};
// Indexed by the numeric value of Condition, so the rows must stay in enum order. In each row the
// status bit lies 16 above the interrupt bit: SrcTrigInWait, value 4, gives status bit 24 and
// interrupt bit 8.
constexpr ConditionBits kConditionBits[UvoDmacStatusUnit::kConditionCount] = {
    {1u << 16, 1u << 0}, {1u << 17, 1u << 1}, {1u << 18, 1u << 2},  {1u << 19, 1u << 3},
    {1u << 24, 1u << 8}, {1u << 25, 1u << 9}, {1u << 26, 1u << 10},
};

constexpr std::uint32_t kStatPaused = 1u << 20;
constexpr std::uint32_t kStatResumeWait = 1u << 21;
constexpr std::uint32_t kPauseCmd = 1u << 4;
// STAT_DONE to STAT_RESUMEWAIT and the three waits, in trace order.
constexpr unsigned kPublishedBits[] = {16, 17, 18, 19, 20, 21, 24, 25, 26};
// INTR_DONE, INTR_DISABLED and INTR_STOPPED, cleared at reset.
constexpr std::uint32_t kResetInterrupts = 0x0000000Du;
// Union of the interrupt bits in kConditionBits: 0x00F covers bits 0 to 3 and 0x700 covers bits 8
// to 10.
constexpr std::uint32_t kAllEnables = 0x0000070Fu;

const ConditionBits& bitsOf(UvoDmacStatusUnit::Condition condition) {
    return kConditionBits[static_cast<unsigned>(condition)];
}

}  // namespace

void UvoDmacStatusUnit::init(std::uint32_t channels, uvo_dmac& controller) {
    controller_ = &controller;
    channels_.clear();
    for (unsigned n = 0; n < channels; ++n) {
        Channel channel;
        channel.status = controller.channelRegisterHandle(&UvoDmacRegs::offsets_CH_STATUS, n);
        channel.interruptEnable = controller.channelRegisterHandle(&UvoDmacRegs::offsets_CH_INTREN, n);
        channel.command = controller.channelRegisterHandle(&UvoDmacRegs::offsets_CH_CMD, n);
        channel.errorInfo = controller.channelRegisterHandle(&UvoDmacRegs::offsets_CH_ERRINFO, n);
        channels_.push_back(channel);
    }
}

// Err and Stopped have an output here; for the other five conditions the call does nothing.
// Callers test the status bit first, so the output moves only on a change.
void UvoDmacStatusUnit::driveConditionOutput(unsigned n, Condition condition, bool level) {
    if (condition == Condition::Err) controller_->setChErr(n, level);
    if (condition == Condition::Stopped) controller_->setChStopped(n, level);
}

void UvoDmacStatusUnit::set(unsigned n, bool secure, Condition condition) {
    Channel& channel = channels_.at(n);
    const ConditionBits& bits = bitsOf(condition);
    // Tested before the bit is set below, so that a condition raised twice drives its output once.
    if ((channel.status.value() & bits.status) == 0) driveConditionOutput(n, condition, true);
    channel.status.setBits(bits.status, true);
    publishStatus(n);
    // The enable is sampled now: with it clear, only the status bit records the condition, and no
    // pending flag, line or block bit changes.
    if ((channel.interruptEnable.value() & bits.interrupt) != 0) {
        channel.pending[static_cast<unsigned>(condition)] = true;
        channel.status.setBits(bits.interrupt, true);
        updateChannelIrq(n);
        controller_->updateChIntrStatus(n, secure, true);
    }
    // Runs on each Err call, repeated ones included, so CH_ERRINFO must hold its bits before set
    // is called.
    if (condition == Condition::Err) emitErrorInfo(n);
    if (condition == Condition::Stopped) controller_->checkAllChStopped(secure);
}

void UvoDmacStatusUnit::clear(unsigned n, bool secure, Condition condition) {
    Channel& channel = channels_.at(n);
    const ConditionBits& bits = bitsOf(condition);
    if ((channel.status.value() & bits.status) != 0) driveConditionOutput(n, condition, false);
    channel.status.setBits(bits.status, false);
    publishStatus(n);
    if (condition == Condition::Err) channel.errorInfo.reset();
    bool& pending = channel.pending[static_cast<unsigned>(condition)];
    const bool wasPending = pending;
    pending = false;
    channel.status.setBits(bits.interrupt, false);
    updateChannelIrq(n);
    // Only the clear of a pending interrupt takes the channel's bit out of
    // its block: disabling a channel clears its waits after a stop or an
    // error was raised, and those clears must leave that interrupt seen.
    if (wasPending) controller_->updateChIntrStatus(n, secure, false);
}

void UvoDmacStatusUnit::dropInterrupts(unsigned n, bool secure) {
    Channel& channel = channels_.at(n);
    bool wasPending = false;
    // The exchange stands left of the || so that it runs for each flag; with the operands swapped,
    // the first pending flag would keep the later ones from being cleared.
    for (bool& flag : channel.pending) wasPending = std::exchange(flag, false) || wasPending;
    updateChannelIrq(n);
    if (wasPending) controller_->updateChIntrStatus(n, secure, false);
}

void UvoDmacStatusUnit::lowerStatusOutputs(unsigned n) {
    // Works from the current CH_STATUS, so it has to be called before the register goes back to
    // its reset value.
    const std::uint32_t status = channels_.at(n).status.value();
    for (Condition condition : {Condition::Err, Condition::Stopped})
        if ((status & bitsOf(condition).status) != 0) driveConditionOutput(n, condition, false);
    if ((status & kStatPaused) != 0) controller_->setChPaused(n, false);
}

void UvoDmacStatusUnit::emitErrorInfo(unsigned n) {
    const RegisterHandle& info = channels_.at(n).errorInfo;
    // CH_ERRINFO supplies bits 0 to 4, BUSERR to TRIGOUTSELERR; the nine remaining fields, from
    // AXIRDRESPERR on, are traced as false.
    controller_->traceSources().channel_error_info.fire(n, info.bit(0), info.bit(1), info.bit(2), info.bit(3),
                                                        info.bit(4), false, false, false, false, false, false,
                                                        false, false, false);
}

void UvoDmacStatusUnit::setPaused(unsigned n, bool secure) {
    Channel& channel = channels_.at(n);
    if ((channel.status.value() & kStatPaused) == 0) controller_->setChPaused(n, true);
    channel.status.setBits(kStatPaused, true);
    if ((channel.command.value() & kPauseCmd) != 0) {
        channel.status.setBits(kStatResumeWait, true);
        publishStatus(n);
    }
    publishStatus(n);
    controller_->checkAllChPaused(secure);
}

void UvoDmacStatusUnit::clearPaused(unsigned n) {
    Channel& channel = channels_.at(n);
    if ((channel.status.value() & kStatPaused) != 0) controller_->setChPaused(n, false);
    channel.status.setBits(kStatPaused, false);
    publishStatus(n);
}

void UvoDmacStatusUnit::setResumeWait(unsigned n) {
    channels_.at(n).status.setBits(kStatResumeWait, true);
    publishStatus(n);
}

void UvoDmacStatusUnit::clearResumeWait(unsigned n) {
    channels_.at(n).status.setBits(kStatResumeWait, false);
    publishStatus(n);
}

// Interrupt bits are masked out: a status of 0x00010001 is compared and kept as 0x00010000, so a
// change in bit 0 alone fires nothing.
void UvoDmacStatusUnit::publishStatus(unsigned n) {
    Channel& channel = channels_.at(n);
    std::uint32_t published = 0;
    for (unsigned bit : kPublishedBits) published |= channel.status.value() & (1u << bit);
    if (published == channel.published) return;
    channel.published = published;
    auto has = [published](unsigned bit) { return (published & (1u << bit)) != 0; };
    controller_->traceSources().irq_channel_status.fire(n, has(16), has(17), has(18), has(19), has(20),
                                                        has(21), has(24), has(25), has(26));
}

void UvoDmacStatusUnit::updateChannelIrq(unsigned n) {
    Channel& channel = channels_.at(n);
    bool level = false;
    for (bool flag : channel.pending) level = level || flag;
    // With Done and Err both pending, clearing Done leaves the level high, so neither the trace
    // nor the line call follows.
    if (level == channel.irqLevel) return;
    channel.irqLevel = level;
    const RegisterHandle& enables = channel.interruptEnable;
    controller_->traceSources().channel_interrupt_configuration.fire(
        n, enables.bit(0), enables.bit(1), enables.bit(2), enables.bit(3), enables.bit(8), enables.bit(9),
        enables.bit(10));
    controller_->setIrqChannel(n, level);
}

void UvoDmacStatusUnit::clearAll() {
    for (unsigned n = 0; n < channels_.size(); ++n) {
        Channel& channel = channels_[n];
        channel.status.setBits(kResetInterrupts, false);
        channel.interruptEnable.setBits(kAllEnables, false);
        channel.pending = {};
        // Enables and pending flags are cleared before this call, so a line that was high drops
        // here and its trace shows the enables as 0.
        updateChannelIrq(n);
        controller_->setIrqCombSec(false);
        controller_->setIrqCombNonsec(false);
    }
}

}  // namespace ns_uvo_dmac
