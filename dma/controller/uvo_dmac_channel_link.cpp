// Command linking: the source side reads a command link element (header
// and register words) into the FIFO, the destination side loads the words
// into the registers the header selects and starts the new command.
#include <bitset>

#include "dma/controller/uvo_dmac.h"
#include "dma/controller/uvo_dmac_bus_interface_unit.h"
#include "dma/controller/uvo_dmac_channel.h"
#include "dma/controller/uvo_dmac_channel_bits.h"
#include "dma/controller/uvo_dmac_channel_features.h"
#include "dma/controller/uvo_dmac_channel_fibers.h"
#include "dma/controller/uvo_dmac_status_unit.h"
#include "dma/controller/uvo_dmac_trace_sources.h"

namespace ns_uvo_dmac {

using namespace bits;

namespace {

// Header bits 1, 23, 25 and 27 carry no register.
constexpr std::uint32_t kHeaderRegisterBits = 0xF57FFFFD;
constexpr std::uint32_t kHeaderClearRegisters = 1;
// CH_LINKADDR keeps LINKADDREN's neighbour; CH_LINKATTR bits 9:0 are the attributes.
constexpr std::uint32_t kBootLinkAddressKept = 2;
constexpr std::uint32_t kLinkAttributes = 0x3FF;

// The register each header bit loads, and the feature it needs.
struct LinkedRegister {
    unsigned headerBit;
    ChannelReg which;
    ChannelFeature feature;
};
constexpr LinkedRegister kLinkedRegisters[] = {
    {2, ChannelReg::CH_INTREN, ChannelFeature::Always},
    {3, ChannelReg::CH_CTRL, ChannelFeature::Always},
    {4, ChannelReg::CH_SRCADDR, ChannelFeature::Always},
    {5, ChannelReg::CH_SRCADDRHI, ChannelFeature::Addr64},
    {6, ChannelReg::CH_DESADDR, ChannelFeature::Always},
    {7, ChannelReg::CH_DESADDRHI, ChannelFeature::Addr64},
    {8, ChannelReg::CH_XSIZE, ChannelFeature::Always},
    {9, ChannelReg::CH_XSIZEHI, ChannelFeature::XSizeHi},
    {10, ChannelReg::CH_SRCTRANSCFG, ChannelFeature::Always},
    {11, ChannelReg::CH_DESTRANSCFG, ChannelFeature::Always},
    {12, ChannelReg::CH_XADDRINC, ChannelFeature::Always},
    {13, ChannelReg::CH_YADDRSTRIDE, ChannelFeature::TwoD},
    {14, ChannelReg::CH_FILLVAL, ChannelFeature::Wrap},
    {15, ChannelReg::CH_YSIZE, ChannelFeature::TwoD},
    {16, ChannelReg::CH_TMPLTCFG, ChannelFeature::Template},
    {17, ChannelReg::CH_SRCTMPLT, ChannelFeature::Template},
    {18, ChannelReg::CH_DESTMPLT, ChannelFeature::Template},
    {19, ChannelReg::CH_SRCTRIGINCFG, ChannelFeature::Always},
    {20, ChannelReg::CH_DESTRIGINCFG, ChannelFeature::Always},
    {21, ChannelReg::CH_TRIGOUTCFG, ChannelFeature::Always},
    {22, ChannelReg::CH_GPOEN0, ChannelFeature::Always},
    {24, ChannelReg::CH_GPOVAL0, ChannelFeature::Always},
    {26, ChannelReg::CH_STREAMINTCFG, ChannelFeature::Always},
    {28, ChannelReg::CH_LINKATTR, ChannelFeature::Always},
    {29, ChannelReg::CH_AUTOCFG, ChannelFeature::Always},
    {30, ChannelReg::CH_LINKADDR, ChannelFeature::Always},
    {31, ChannelReg::CH_LINKADDRHI, ChannelFeature::Addr64},
};

}  // namespace

std::uint64_t UvoDmacChannel::linkAddress() const {
    return std::uint64_t{reg(ChannelReg::CH_LINKADDRHI).value()} << 32 |
           (reg(ChannelReg::CH_LINKADDR).value() & ~std::uint32_t{3});
}

void UvoDmacChannel::commandLinkSourceStep() {
    prepareLinkAttributes();
    if (!link_.headerRead) {
        if (stopTest()) {
            interruptSide(true);
            return;
        }
        controller_->traceSources().channel_command_link.fire(
            index_, static_cast<std::uint32_t>(linkAddress()), "Starting command link read at this address");
        // Like a unit, an element takes at least a clock cycle: a chain of
        // elements that move no data (one that links to itself) lets time
        // pass instead of holding the simulation at one instant. A command
        // stopped, paused or replaced meanwhile is not this link's any more:
        // the step leaves the channel as it finds it.
        const std::uint64_t run = commandRun_;
        sourceFiber_->waitClockCycle();
        if (commandRun_ != run) return;
        if (!readCommandLinkHeader()) {
            link_.active = false;
            return;
        }
        // An element without register words is applied at once.
        if (link_.wordsToRead == 0) destinationFiber_->wake();
    }
    while (link_.wordsToRead != 0) {
        if (fifo_.freeSpace() < 4) {
            sourceState_ = thread_state_t::WAIT_FOR_NEXT_TRANS;
            return;
        }
        link_.address += 4;
        if (!readCommandLinkWord(link_.address)) {
            link_.active = false;
            return;
        }
        --link_.wordsToRead;
        destinationFiber_->wake();
    }
}

bool UvoDmacChannel::linkRead(std::uint64_t address, const char* failureText) {
    BusInterfaceUnit& bus = *controller_->busInterfaceUnit();
    linkRequest_.address = address;
    const PriorityArbitration::Grant grant = bus.acquire(sourceRequest_);
    if (stopTest()) {
        bus.release(grant);
        interruptSide(true);
        return false;
    }
    linkRequest_.data = 0;
    const bool ok = bus.access(linkRequest_);
    bus.release(grant);
    if (busResultCheck(true, ok)) return true;
    traceSideState(true, failureText);
    return false;
}

bool UvoDmacChannel::readCommandLinkHeader() {
    link_.address = linkAddress();
    if (!linkRead(link_.address, "Bad/interrupted transaction during command link header read")) return false;
    const auto header = static_cast<std::uint32_t>(linkRequest_.data);
    traceTransfer(linkRequest_);
    if (header == 0) {
        controller_->traceSources().channel_command_link.fire(
            index_, static_cast<std::uint32_t>(link_.address),
            "Command link header at this link address is 0. Setting CFG error");
        reportError(kErrCfg | kErrLinkHeader);
        sourceState_ = destinationState_ = thread_state_t::WAIT_FOR_START;
        // Nothing else would end the failed link: the channel stops here.
        setEnabled(false);
        return false;
    }
    link_.headerRead = true;
    link_.pendingHeader = header & kHeaderRegisterBits;
    link_.wordsToRead += static_cast<std::uint32_t>(std::bitset<32>(link_.pendingHeader & ~1u).count());
    return true;
}

bool UvoDmacChannel::readCommandLinkWord(std::uint64_t address) {
    sourceState_ = thread_state_t::RUNNING;
    if (!linkRead(address, "Bad/interrupted transaction during command link")) return false;
    const auto word = static_cast<std::uint32_t>(linkRequest_.data);
    std::uint8_t bytes[4];
    for (unsigned i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(word >> (8 * i));
    fifo_.push(bytes, sizeof bytes);
    controller_->traceSources().channel_command_link.fire(index_, word, "Received as command link read");
    return true;
}

void UvoDmacChannel::applyCommandLinkWords() {
    if ((link_.pendingHeader & kHeaderClearRegisters) != 0) {
        link_.pendingHeader &= ~kHeaderClearRegisters;
        resetChannelRegisters();
    }
    if (controller_->bootEnable() && !bootLinkCleared_) {
        bootLinkCleared_ = true;
        const RegisterHandle& address = reg(ChannelReg::CH_LINKADDR);
        address.setValue(address.value() & kBootLinkAddressKept);
        reg(ChannelReg::CH_LINKATTR).setBits(kLinkAttributes, false);
    }
    for (unsigned k = 1; k < 32; ++k) {
        if (((link_.pendingHeader >> k) & 1u) == 0) continue;
        if (fifo_.fillLevel() < 4) {
            destinationState_ = thread_state_t::WAIT_FOR_START;
            return;
        }
        const auto word = static_cast<std::uint32_t>(popWord(4));
        loadLinkedRegister(k, word);
        link_.pendingHeader &= ~(1u << k);
        controller_->traceSources().channel_command_link.fire(index_, word, "Applied as register value");
    }
    if (link_.wordsToRead != 0) return;
    if (reg(ChannelReg::CH_STATUS).bit(kStatErr)) return;
    controller_->traceSources().channel_command_link.fire(
        index_, 0, "Finished command link register update, starting new transaction");
    link_ = LinkState{};
    destinationState_ = thread_state_t::WAIT_FOR_START;
    startCommand();
}

void UvoDmacChannel::loadLinkedRegister(unsigned headerBit, std::uint32_t word) {
    const ChannelFeatures features(*config_);
    for (const LinkedRegister& linked : kLinkedRegisters) {
        if (linked.headerBit != headerBit) continue;
        if (!features.has(linked.feature)) return;
        const RegisterHandle& target = reg(linked.which);
        if (linked.which != ChannelReg::CH_STREAMINTCFG) {
            target.setValue(word);
            return;
        }
        // Written through the register so that its write hook runs; the
        // lock of the running channel does not hold for a linked load.
        const bool locked = target.isWriteLocked();
        target.setWriteLock(false);
        target.write(word);
        target.setWriteLock(locked);
        return;
    }
}

}  // namespace ns_uvo_dmac
