// Initialisation and the two resets of the controller, with the work both
// resets share: channels, register reset, access flags, build configuration
// and boot.
// Every step acts only on what exists, so a reset before "init" is harmless.
#include <algorithm>
#include <array>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>

#include "dma/controller/uvo_dmac.h"
#include "dma/controller/uvo_dmac_build_config.h"
#include "dma/controller/uvo_dmac_channel.h"
#include "dma/controller/uvo_dmac_qedi.h"
#include "dma/controller/uvo_dmac_sec_config.h"
#include "dma/controller/uvo_dmac_sec_ctrl.h"
#include "dma/controller/uvo_dmac_bus_interface_unit.h"
#include "dma/controller/uvo_dmac_status_unit.h"
#include "dma/controller/uvo_dmac_trace_sources.h"
#include "dma/controller/uvo_dmac_trigger_routing.h"
#include "framework/trace/component_trace.h"

namespace {

constexpr int32_t kFatal = -2;

// The values "init" accepts. The channel and trigger counts are validated as
// well, since the channel and trigger tables end there.
constexpr uint32_t kDataWidths[] = {32, 64, 128};
constexpr uint32_t kAddressWidths[] = {32, 64};
// checkParameterValue searches these tables by bisection, so new values must keep them in
// ascending order.
constexpr uint32_t kFifoDepths[] = {1, 2, 4, 8, 16, 32, 64};

// {First, First + 1, ..., Last}.
template <uint32_t First, uint32_t Last>
constexpr std::array<uint32_t, Last - First + 1> valuesFrom() {
    // The braces are required: before C++20 a constexpr function may not hold an uninitialised
    // variable.
    std::array<uint32_t, Last - First + 1> values{};
    for (uint32_t k = 0; k < values.size(); ++k) values[k] = First + k;
    return values;
}
constexpr auto kChannelCounts = valuesFrom<1, uvo_dmac::kChannels>();
// Triggers start from 0 because a controller without triggers is valid, while one without channels
// is not.
constexpr auto kTriggerCounts = valuesFrom<0, uvo_dmac::kTriggers>();

template <class Values>
constexpr uvo_dmac::ValueList listOf(const Values& values) {
    return {std::data(values), std::data(values) + std::size(values)};
}

void setSecureOnly(const UvoDmacRegs::RegisterMap& registers, bool secureOnly) {
    for (const auto& entry : registers) entry.second->setSecureOnly(secureOnly);
}

void setPrivilegedOnly(const UvoDmacRegs::RegisterMap& registers, bool privilegedOnly) {
    for (const auto& entry : registers) entry.second->setPrivilegedOnly(privilegedOnly);
}

}  // namespace

// Runs once: the flag is set before the work starts, so a second call returns at once, and a
// disabled controller builds nothing. The order of construction matters, because the channels take
// references to the status unit, the trigger routing and the security control, which must
// therefore exist first.
void uvo_dmac::init() {
    if (disabled_ || initialised_) return;
    initialised_ = true;

    qedi_->beginRegisterGroup("Default", qedi_->tableReadAccess(), qedi_->tableWriteAccess(), 0);
    qedi_->reserveRegisters(allRegs.size());
    for (const auto& [offset, reg] : allRegs)
        qedi_->addRegister(reg->getName(), static_cast<uint32_t>(offset), 32, reg->getDescription(), 0, 0, 0,
                           -1);

    registerDebugInstance();
    if (loom::ComponentTrace* registry = traceRegistry()) traceSources_->registerSources(*registry);

    // All checks append to this one string, so several bad parameters are reported together in a
    // single fatal message.
    std::string message;
    checkParameterValue(config_.DATA_WIDTH, "DATA_WIDTH", listOf(kDataWidths), message);
    checkParameterValue(config_.ADDR_WIDTH, "ADDR_WIDTH", listOf(kAddressWidths), message);
    for (uint32_t n = 0; n < config_.NUM_CHANNELS; ++n)
        checkParameterValue(config_.FIFO_DEPTH[n], "CH_" + std::to_string(n) + "_FIFO_DEPTH",
                            listOf(kFifoDepths), message);
    // The counts are checked as held in givenCounts_, whereas the loops and units here work from
    // config_.
    checkParameterValue(givenCounts_.NUM_CHANNELS, "NUM_CHANNELS", listOf(kChannelCounts), message);
    checkParameterValue(givenCounts_.NUM_TRIGGER_IN, "NUM_TRIGGER_IN", listOf(kTriggerCounts), message);
    checkParameterValue(givenCounts_.NUM_TRIGGER_OUT, "NUM_TRIGGER_OUT", listOf(kTriggerCounts), message);
    if (!message.empty()) sendMessage(message, kFatal);

    // Must come before the bus interface unit is built, since its ports take their copy of
    // m1Ranges_ below.
    parseM1AddressRanges();

    statusUnit_ = std::make_unique<ns_uvo_dmac::UvoDmacStatusUnit>();
    statusUnit_->init(config_.NUM_CHANNELS, *this);
    triggerRouting_ = std::make_unique<UvoDmacTriggerRouting>(config_, *this);
    ns_uvo_dmac::BusInterfaceUnit::MasterPorts masterPorts;
    // The ports receive plain pointers; the controller keeps ownership of both generators.
    masterPorts.generators = {m0Generator_.get(), m1Generator_.get()};
    masterPorts.m1Present = config_.AXI5_M1_PRESENT;
    masterPorts.m1Ranges = m1Ranges_;
    masterPorts.disabled = disabled_;
    busInterfaceUnit_ = std::make_unique<ns_uvo_dmac::BusInterfaceUnit>(context_, std::move(masterPorts));
    securityControl_ = std::make_unique<ns_uvo_dmac::UvoDmacSecCtrl>(config_, *this);
    secureConfiguration_ = std::make_unique<ns_uvo_dmac::UvoDmacSecConfig>(config_, *this);
    createChannels(config_.NUM_CHANNELS);
}

// Appends channels in ascending number, so the index in channels_ equals the channel number. Boot
// relies on this when it takes the front element as channel 0, and so does the security control,
// which uses a channel pointer register as an index.
void uvo_dmac::createChannels(uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        channels_.push_back(std::make_unique<ns_uvo_dmac::UvoDmacChannel>(
            getHierarchicalName() + "_channel_" + std::to_string(i), i, config_, *statusUnit_,
            *triggerRouting_, *securityControl_, *this));
        // The units share this plain pointer while channels_ owns the object. Because the vector
        // holds unique_ptrs, its growth does not move the channels and the pointers stay valid.
        ns_uvo_dmac::UvoDmacChannel* channel = channels_.back().get();
        securityControl_->addChannel(channel);
        secureConfiguration_->addChannel(channel);
        triggerRouting_->addChannel(channel);
    }
}

// Returns the value unchanged whether or not it is valid; a failure shows only as text added to
// the message. A depth of 3 for channel 0 adds "Invalid parameter CH_0_FIFO_DEPTH. Note: valid
// values are { 1 2 4 8 16 32 64 } but specified 3" after the instance name.
uint32_t uvo_dmac::checkParameterValue(uint32_t value, const std::string& name, ValueList valid,
                                       std::string& message) {
    if (std::binary_search(valid.begin(), valid.end(), value)) return value;
    message += getHierarchicalName() + ": Invalid parameter " + name + ". Note: valid values are { ";
    for (uint32_t candidate : valid) message += std::to_string(candidate) + " ";
    message += "} but specified " + std::to_string(value) + "\n";
    return value;
}

void uvo_dmac::parseM1AddressRanges() {
    std::ostringstream errors;
    AddressRangeParseResult parsed = parseAddressRanges(config_.AXI5_M1_ADDRESS_RANGES, errors);
    // The ranges are taken over before the result is checked, so after an error m1Ranges_ holds
    // whatever the parser returned.
    m1Ranges_ = std::move(parsed.ranges);
    if (!parsed.ok)
        sendMessage(
            getHierarchicalName() + " Invalid parameter value for AXI5_M1_ADDRESS_RANGES " + errors.str(),
            kFatal);
}

// Looks up the clock anew on each control reset and hands it to the channels once they and the
// registers are reset. Without a connected clock the error is reported and clock_ is left as it
// was.
void uvo_dmac::controlReset(int /*level*/) {
    if (disabled_) return;
    if (loom::v1_scheduler::FrequencySource* source = clk_in.connector.getClock()) {
        clock_ = source;
    } else {
        fatalStream << getHierarchicalName() << ": The DMAC requires the clk pin to be connected.\n";
        fatalStream.flush();
    }
    resetChannels();
    // Locks are lifted before the register reset; finishReset then locks the absent features
    // again.
    unlockUserRegisters();
    resetRegisters();
    for (const auto& channel : channels_) channel->setClock(clock_);
    finishReset();
}

void uvo_dmac::onResetIn(loom::SignalState state) {
    if (disabled_) return;
    traceSources_->rst_n.fireOneField(state == loom::SignalState::Asserted);
    // The reset runs for whichever state arrives; the state itself only reaches the trace.
    resetAll();
}

// The path taken by the reset pin. The units are null until "init" has run, hence the checks, and
// channels_ is empty then, so the loops do nothing.
void uvo_dmac::resetAll() {
    resetChannels();
    if (secureConfiguration_) secureConfiguration_->updateViolationIrq();
    unlockUserRegisters();
    resetRegisters();
    // The line follows the violation status as reset, not only as it was.
    if (secureConfiguration_) secureConfiguration_->updateViolationIrq();
    finishReset();
}

void uvo_dmac::resetChannels() {
    if (busInterfaceUnit_) busInterfaceUnit_->reset();
    for (const auto& channel : channels_) channel->resetOnControllerReset();
    // Cleared after the channels, so that status left behind while they reset goes too.
    if (statusUnit_) statusUnit_->clearAll();
}

// Must follow the register reset, which would otherwise undo the values written here. Boot comes
// last because it can start channel 0, which needs the access flags, build configuration and
// trigger routing in place.
void uvo_dmac::finishReset() {
    applyAccessFlags(config_.SECEXT_PRESENT);
    updateBuildConfiguration();
    if (triggerRouting_) triggerRouting_->reset();
    boot();
}

void uvo_dmac::unlockUserRegisters() {
    for (const auto& channel : channels_) channel->unlockUserRegisters();
}

void uvo_dmac::applyAccessFlags(bool securityExtension) {
    if (!securityExtension) {
        setPrivilegedOnly(nsecCtrlRegs, true);
        return;
    }
    // The broad rule goes first and the exceptions after it; the other way round, the non-secure
    // and information registers would end up secure-only. In the end the non-secure control
    // registers are privileged only, the secure control and configuration registers are both, the
    // information registers are neither, and the rest of the map is secure-only with its
    // privileged flag untouched.
    setSecureOnly(allRegs, true);
    setSecureOnly(nsecCtrlRegs, false);
    setPrivilegedOnly(nsecCtrlRegs, true);
    setPrivilegedOnly(secCtrlRegs, true);
    setPrivilegedOnly(secCfgRegs, true);
    setSecureOnly(infoRegs, false);
    setPrivilegedOnly(infoRegs, false);
}

void uvo_dmac::updateBuildConfiguration() {
    DMAINFO_DMA_BUILDCFG0.value = ns_uvo_dmac::withDmaBuildConfig0(DMAINFO_DMA_BUILDCFG0.value, config_);
    DMAINFO_DMA_BUILDCFG1.value = ns_uvo_dmac::withDmaBuildConfig1(DMAINFO_DMA_BUILDCFG1.value, config_);
    DMAINFO_DMA_BUILDCFG2.value = ns_uvo_dmac::withDmaBuildConfig2(DMAINFO_DMA_BUILDCFG2.value, config_);
    for (const auto& channel : channels_) {
        channel->setBuildConfiguration();
        channel->lockAbsentFeatures();
    }
}

void uvo_dmac::boot() {
    if (bootEnable_) {
        if (config_.ADDR_WIDTH == 64)
            DMACH0_CH_LINKADDRHI.set_LINKADDRHI(static_cast<uint32_t>(bootAddress_ >> 32));
        // The register field takes the address without its two low bits: 0x20001004 is passed as
        // 0x08000401. Bits 32 and up go to the high register, which is written only with 64-bit
        // addresses.
        DMACH0_CH_LINKADDR.set_LINKADDR(static_cast<uint32_t>(bootAddress_ >> 2));
        DMACH0_CH_LINKATTR.set_LINKSHAREATTR(bootShareAttr_);
        DMACH0_CH_LINKATTR.set_LINKMEMATTRLO(bootMemAttr_);
        // The attribute's upper part goes to the high field: 0xA5 passes 0xA here.
        DMACH0_CH_LINKATTR.set_LINKMEMATTRHI(bootMemAttr_ >> 4);
        // The link is enabled only once its address and attributes are set, and the channel is
        // started after that, so it does not begin with a half-written link.
        DMACH0_CH_LINKADDR.set_LINKADDREN(true);
        if (!channels_.empty()) channels_.front()->startCommand();
    }
    // Fires on each reset, also with boot disabled, as the enable is one of the traced fields.
    traceSources_->boot_address.fire(bootAddress_, bootEnable_, bootMemAttr_, bootShareAttr_);
}
