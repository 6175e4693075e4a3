// A channel's construction, register hooks, enable lock, build
// configuration, queries and security selection words.
#include "dma/controller/uvo_dmac_channel.h"

#include <iostream>
#include <utility>

#include "dma/controller/uvo_dmac.h"
#include "dma/controller/uvo_dmac_build_config.h"
#include "dma/controller/uvo_dmac_channel_bits.h"
#include "dma/controller/uvo_dmac_channel_features.h"
#include "dma/controller/uvo_dmac_channel_fibers.h"
#include "dma/controller/uvo_dmac_sec_ctrl.h"
#include "dma/controller/uvo_dmac_status_unit.h"
#include "dma/controller/uvo_dmac_trigger_routing.h"

namespace ns_uvo_dmac {

using namespace bits;

namespace {

// The bank's offset table of each held register, in pointer order.
constexpr uvo_dmac::ChannelOffsets kHeldOffsets[] = {
#define DMA_HELD_REGISTER(kind, feature, enableLocked, clearReset) &UvoDmacRegs::offsets_##kind,
#include "dma/controller/uvo_dmac_channel_registers.def"
#undef DMA_HELD_REGISTER
};
// The same .def list expands into ChannelReg and into this table, so entry k belongs to ChannelReg
// value k. Adding or removing a register there means changing kHeldRegisterCount as well, which
// sizes registers_.
static_assert(std::size(kHeldOffsets) == kHeldRegisterCount, "a channel holds 36 registers");

// What each written CH_STATUS bit clears, in the order it is cleared.
struct StatusClear {
    unsigned bit;
    UvoDmacStatusUnit::Condition condition;
};
constexpr StatusClear kStatusClears[] = {
    {16, UvoDmacStatusUnit::Condition::Done},           {17, UvoDmacStatusUnit::Condition::Err},
    {18, UvoDmacStatusUnit::Condition::Disabled},       {19, UvoDmacStatusUnit::Condition::Stopped},
    {24, UvoDmacStatusUnit::Condition::SrcTrigInWait},  {25, UvoDmacStatusUnit::Condition::DesTrigInWait},
    {26, UvoDmacStatusUnit::Condition::TrigOutAckWait},
};

// XTYPE and YTYPE keep only their lowest bit without wrap; YTYPE is 0 without 2D.
constexpr std::uint32_t kWithoutWrapMask = 0xFFFF93FF;
// Clears bits 12 to 14, so 0x1200 becomes 0x0200.
constexpr std::uint32_t kWithout2DMask = ~0x00007000u;

}  // namespace

// Members are initialised in declaration order, so name_ is ready when fifo_ builds its own name
// from it; the parameter has been moved from by then. The configuration, status unit, routing,
// security control and controller are kept as pointers and must outlive the channel.
UvoDmacChannel::UvoDmacChannel(std::string name, std::uint32_t index, const UvoDmacConfig& config,
                               UvoDmacStatusUnit& statusUnit, UvoDmacTriggerRouting& triggerRouting,
                               UvoDmacSecCtrl& securityControl, uvo_dmac& controller)
    : name_(std::move(name)),
      index_(index),
      fifo_(name_ + ".fifo", config.FIFO_DEPTH.at(index), config.DATA_WIDTH, std::cout),
      config_(&config),
      statusUnit_(&statusUnit),
      triggerRouting_(&triggerRouting),
      securityControl_(&securityControl),
      controller_(&controller),
      channelSecurity_(controller.DMASECCFG_SCFG_CHSEC0) {
    // The destination request keeps the default isRead of false, which makes it a write.
    sourceRequest_.isRead = true;
    sourceRequest_.channel = destinationRequest_.channel = index;
    streamOutBeat_.channel = streamInBeat_.channel = index;
    for (unsigned k = 0; k < kHeldRegisterCount; ++k) {
        // Stored at the index that reg() computes from the enum value, so the order of the table
        // must not be changed on its own.
        registers_[k] = controller.channelRegisterHandle(kHeldOffsets[k], index);
        registerList_.push_back(&registers_[k].reg());
    }
    // The hooks are installed through reg(), so this must come after the loop that fills
    // registers_.
    installRegisterHooks();
    createFibers();
}

// Defined here because the header only declares the two fiber classes, and unique_ptr needs their
// full definitions to delete them.
UvoDmacChannel::~UvoDmacChannel() = default;

// wakeSide and waitClockCycle use the fiber pointers without a null check, so both fibers have to
// exist before a side is woken.
void UvoDmacChannel::createFibers() {
    loom::SimulationContext* context = controller_->simulationContext();
    sourceFiber_ = std::make_unique<SourceTxnFiber>(context, *this);
    destinationFiber_ = std::make_unique<DestinationTxnFiber>(context, *this);
    sourceFiber_->startIdle();
    destinationFiber_->startIdle();
}

void UvoDmacChannel::wakeSide(bool sourceSide) {
    if (sourceSide)
        sourceFiber_->wake();
    else
        destinationFiber_->wake();
}

void UvoDmacChannel::waitClockCycle(bool sourceSide) {
    if (sourceSide)
        sourceFiber_->waitClockCycle();
    else
        destinationFiber_->waitClockCycle();
}

void UvoDmacChannel::installRegisterHooks() {
    reg(ChannelReg::CH_CMD).setWriteCallback(bindMember<&UvoDmacChannel::onCommandWrite>(this));
    reg(ChannelReg::CH_STATUS).setWriteCallback(bindMember<&UvoDmacChannel::onStatusWrite>(this));
    // With both wrap and 2D present there is nothing to mask, and CH_CTRL needs no write hook.
    if (!config_->HAS_WRAP || !config_->HAS_2D)
        reg(ChannelReg::CH_CTRL).setWriteCallback(bindMember<&UvoDmacChannel::onControlWrite>(this));
    reg(ChannelReg::CH_GPOREAD0).setReadCallback(bindMember<&UvoDmacChannel::gpoReadValue>(this));
}

void UvoDmacChannel::onStatusWrite(std::uint32_t value) {
    // The world is read once, so all conditions cleared by one write are cleared for the same
    // world. Writing 0x00030000 clears Done and then Err.
    const bool secure = channelIsSecure();
    for (const StatusClear& clear : kStatusClears)
        if (((value >> clear.bit) & 1u) != 0) statusUnit_->clear(index_, secure, clear.condition);
}

// Stores the written word after removing what the configuration lacks. Without wrap 0x3600 becomes
// 0x1200, and if 2D is absent too it ends as 0x0200.
void UvoDmacChannel::onControlWrite(std::uint32_t value) {
    const RegisterHandle& control = reg(ChannelReg::CH_CTRL);
    // The hook stores the value itself, so it has to respect the write lock first.
    if (control.isWriteLocked()) return;
    if (!config_->HAS_WRAP) value &= kWithoutWrapMask;
    if (!config_->HAS_2D) value &= kWithout2DMask;
    control.setValue(value);
}

// Reads show the value last driven on the outputs, whatever word the register holds.
std::uint32_t UvoDmacChannel::gpoReadValue(std::uint32_t /*stored*/) const {
    return gpoValue_;
}

void UvoDmacChannel::setEnabledLocks(bool locked) {
    const ChannelFeatures features(*config_);
    // Registers of absent features are skipped because lockAbsentFeatures locked them for good;
    // without the feature test, disabling the channel would open them to writes.
    for (const HeldRegisterUse& use : kHeldRegisterUses)
        if (use.enableLocked && features.has(use.feature)) reg(use.which).setWriteLock(locked);
}

// Both directions update the controller's enable, ENABLECMD and the locks and make earlier wakes
// stale. Enabling then only starts a new generation with an empty FIFO, while disabling goes on to
// release whatever the channel still holds or waits for.
void UvoDmacChannel::setEnabled(bool enable) {
    controller_->setChEnabled(index_, enable);
    reg(ChannelReg::CH_CMD).setBits(1u << kEnableCmd, enable);
    setEnabledLocks(enable);
    dropPendingWakes();
    if (enable) {
        // With the generations equal, commandInterrupted() is false; once commandGeneration_ moves
        // on, stopTest keeps both sides from starting bus accesses.
        enableGeneration_ = commandGeneration_;
        fifo_.clear();
        return;
    }
    // A disabled channel holds no stop or pause, however it was disabled:
    // the next command starts without one.
    reg(ChannelReg::CH_CMD).setBits(bit(kStopCmd) | bit(kPauseCmd), false);
    statusUnit_->clearPaused(index_);
    const bool secure = channelIsSecure();
    triggerRouting_->releaseChannel(index_);
    // Called after the controller has dropped this channel's enable and its triggers have been
    // released.
    securityControl_->checkAllChIdle(secure);
    // A beat already marked last has closed the stream, so no second closing beat is sent.
    if (streamOut_ && !streamOutBeat_.last) {
        // An open stream is closed with an empty last beat.
        streamOutBeat_.data = {};
        streamOutBeat_.size = 0;
        streamOutBeat_.last = true;
        controller_->sendStreamOut(streamOutBeat_);
        streamOut_ = false;
    }
    // The waits end with the command; a trigger wait left set would make heldByTriggerWait hold
    // the sides of the next one.
    statusUnit_->clearResumeWait(index_);
    statusUnit_->clearTrigOutAckWait(index_, secure);
    statusUnit_->clearDesTrigInWait(index_, secure);
    statusUnit_->clearSrcTrigInWait(index_, secure);
}

// The templates are zeroed before the loop, since a register that is locked ignores writes.
void UvoDmacChannel::lockAbsentFeatures() {
    const ChannelFeatures features(*config_);
    if (!features.has(ChannelFeature::Template)) {
        reg(ChannelReg::CH_SRCTMPLT).write(0);
        reg(ChannelReg::CH_DESTMPLT).write(0);
    }
    for (const HeldRegisterUse& use : kHeldRegisterUses)
        if (!features.has(use.feature)) reg(use.which).setWriteLock(true);
}

void UvoDmacChannel::setBuildConfiguration() {
    const RegisterHandle config0 =
        controller_->channelRegisterHandle(&UvoDmacRegs::offsets_CH_BUILDCFG0, index_);
    const RegisterHandle config1 =
        controller_->channelRegisterHandle(&UvoDmacRegs::offsets_CH_BUILDCFG1, index_);
    // The current value is passed in and only the configuration fields are replaced, so the
    // remaining bits survive repeated calls.
    config0.setValue(withChannelBuildConfig0(config0.value(), *config_));
    config1.setValue(withChannelBuildConfig1(config1.value(), *config_));
}

bool UvoDmacChannel::isStopped() const {
    return reg(ChannelReg::CH_STATUS).bit(kStatStopped);
}

bool UvoDmacChannel::isPaused() const {
    return reg(ChannelReg::CH_STATUS).bit(kStatPaused);
}

void UvoDmacChannel::setSideState(bool sourceSide, thread_state_t state) {
    (sourceSide ? sourceState_ : destinationState_) = state;
}

bool UvoDmacChannel::heldByTriggerWait(bool sourceSide) const {
    const RegisterHandle& status = reg(ChannelReg::CH_STATUS);
    // An outstanding trigger-out acknowledge holds both sides, so it is tested before the side
    // matters.
    if (status.bit(kStatTrigOutAckWait)) return true;
    if (!sourceSide) return status.bit(kStatDesTrigInWait);
    // A command trigger of the destination starts the command from its source.
    return status.bit(kStatSrcTrigInWait) || (status.bit(kStatDesTrigInWait) && usesCommandTrigger(false));
}

bool UvoDmacChannel::usesInternalTriggerIn(bool sourceSide) const {
    const ChannelReg config = sourceSide ? ChannelReg::CH_SRCTRIGINCFG : ChannelReg::CH_DESTRIGINCFG;
    // The trigger type is the two-bit field at bits 8 and 9 of the side's configuration register.
    return ((reg(config).value() >> 8) & 3u) == kTypeInternal;
}

bool UvoDmacChannel::usesInternalTriggerOut() const {
    return ((reg(ChannelReg::CH_TRIGOUTCFG).value() >> 8) & 3u) == kTypeInternal;
}

void UvoDmacChannel::setTriggerMask(bool secure, bool input, std::uint32_t value) {
    triggerMasks_[secure][input] = value;
}

std::uint32_t UvoDmacChannel::triggerMask(bool secure, bool input) const {
    return triggerMasks_[secure][input];
}

// Each world has its own mask word; without the security extension the non-secure one is used. A
// mask of 0x5 masks ports 0 and 2. Ports from 32 up count as unmasked, and testing the range first
// also avoids an undefined shift.
bool UvoDmacChannel::triggerMasked(bool input, std::uint32_t port) const {
    const bool secure = config_->SECEXT_PRESENT && channelIsSecure();
    return port < 32 && ((triggerMasks_[secure][input] >> port) & 1u) != 0;
}

void UvoDmacChannel::setGpoSelect(bool secure, std::uint32_t value) {
    // Bits beyond the output width are dropped on entry: with GPO_WIDTH 4, 0x1F is kept as 0xF.
    gpoSelects_[secure] = value & lowBitsMask(config_->GPO_WIDTH);
}

std::uint32_t UvoDmacChannel::gpoSelect(bool secure) const {
    // Without HAS_GPOSEL a stored selection stays in place but reads as 0.
    return config_->HAS_GPOSEL ? gpoSelects_[secure] : 0;
}

void UvoDmacChannel::setChannelSelect(bool secure, std::uint32_t value) {
    // With 8 channels the mask is 7, so a written 9 selects channel 1.
    const std::uint32_t mask = config_->NUM_CHANNELS > 1 ? config_->NUM_CHANNELS - 1 : 1;
    channelSelects_[secure] = value & mask;
}

std::uint32_t UvoDmacChannel::channelSelect(bool secure) const {
    return channelSelects_[secure];
}

}  // namespace ns_uvo_dmac
