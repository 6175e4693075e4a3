/*
 * Models a serial port whose transfers complete inside the register access that starts them. Bus
 * and debugger accesses arrive through the device port and end in readRegister or writeRegister; a
 * data write calls the peer on txd, and the peer's answer comes back through receive into a ring
 * of eight words that read_data empties. Both ends of the ring update the status bits, the raw
 * interrupt bits and the DMA requests. The masked status links the raw bits to the interrupt
 * lines: update_masked_status only lowers lines, while receive and read_data raise them. The
 * threshold stays 0 until initAfterChildren has run.
 */
#include "peripherals/ssp/bs223_ssp_tqb2.h"

#include <iostream>
#include <iterator>

#include "framework/composite/leaf_table.h"
#include "peripherals/catalog/catalog_child_factories.h"
#include "debug/adapter/generated_adapter_rows.h"
#include "framework/clock/clock_factories.h"
#include "framework/composite/leaf_factory.h"
#include "framework/connect/behaviour_binding.h"
#include "peripherals/common/access_rules.h"
#include "peripherals/common/register_lanes.h"
#include "peripherals/ssp/ssp_filter.h"
#include "peripherals/ssp/ssp_port_only.h"
#include "peripherals/ssp/ssp_registers.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {
namespace {

namespace ssp_fields = loom::periph::ssp_fields;
using loom::periph::kSspRegisterTable;
using loom::periph::SSPPeriphID0;

// These values index kSspChildren, so both lists must keep the same order.
enum SspChild : size_t { SSP_PRESCALER, SSP_BUS_SLAVE };

// Status bits.
constexpr uint32_t kTransmitEmpty = ssp_fields::kStatusTransmitEmpty.mask();
constexpr uint32_t kTransmitNotFull = ssp_fields::kStatusTransmitNotFull.mask();
constexpr uint32_t kReceiveNotEmpty = ssp_fields::kStatusReceiveNotEmpty.mask();
constexpr uint32_t kReceiveFull = ssp_fields::kStatusReceiveFull.mask();
// Interrupt bits of SSPIMSC, SSPRIS, SSPMIS and SSPICR.
constexpr uint32_t kOverrunInterrupt = ssp_fields::kMaskOverrun.mask();
constexpr uint32_t kTimeoutInterrupt = ssp_fields::kMaskTimeout.mask();
constexpr uint32_t kReceiveInterrupt = ssp_fields::kMaskReceive.mask();
constexpr uint32_t kTransmitInterrupt = ssp_fields::kMaskTransmit.mask();

constexpr uint32_t kStatusAtReset = kTransmitEmpty | kTransmitNotFull;
constexpr uint32_t kRawStatusAtReset = kTransmitInterrupt;
// Covers bits 7:1, so 0x0B written to SSPCPSR is kept as 0x0A.
constexpr uint32_t kPrescaleMask = ssp_fields::kPrescaleDivisor.mask();
// The four peripheral identification bytes, byte 0 in bits 7:0, as their
// registers read once the port is initialized.
constexpr uint32_t identificationWord() {
    uint32_t word = 0;
    // The identification registers lie 4 bytes apart, one byte in each: 0x23, 0xC2, 0x05 and 0x00
    // join to 0x0005C223.
    for (uint32_t byte = 0; byte < 4; ++byte)
        word |= kSspRegisterTable.find(SSPPeriphID0 + 4 * byte)->reset << (8 * byte);
    return word;
}
constexpr uint32_t kIdentificationWord = identificationWord();
constexpr float kThresholdFraction = 0.5f;
// Receive DMA requests: few words held, or more than the threshold.
constexpr uint32_t kRequestFew = 1;
constexpr uint32_t kRequestMany = 2;

// The debugger may write every register but the identification ones; a
// write of a status register is ignored, as on the bus.
constexpr auto kSspDebugView = loom::debugViewOf<loom::debugViewCount(loom::periph::kSspRegisterRows)>(
    loom::periph::kSspRegisterRows, SSPPeriphID0);

// The rows follow the order of SspChild, by which the constructor picks them.
const loom::GeneratedChildRow kSspChildren[] = {
    {"prescaler", &loom::createClockDividerFactory, nullptr, nullptr, 0},
    {"busslave", &catalog::busSlaveFactory,
     &loom::makeParameterFilter<ParameterFilter_busslave_of_QFXBusSlave_to_BS223_SSP_TQB2>,
     catalog::kRegisterWindowSizeValues, std::size(catalog::kRegisterWindowSizeValues)},
};

}  // namespace

const loom::GeneratedTypeInfo Component__BS223_SSP_TQB2::kType = {
    "BS223_SSP_TQB2", "Peripheral", "VELK Brindle Synchronous Serial Port(BS223)",
    loom::kGeneratedAdapterRows[loom::generatedAdapterRowIndex("BS223_SSP_TQB2")].version};

const loom::GeneratedTypeRow Component__BS223_SSP_TQB2::kRow = {
    &kType,
    nullptr,
    0,
    kSspChildren,
    std::size(kSspChildren),
    &loom::constructGenerated<Component__BS223_SSP_TQB2>};

const loom::LeafDescription Component__BS223_SSP_TQB2::kLeaf = {
    &kRow, {}, nullptr, 0, kSspDebugView.data(), kSspDebugView.size(), &kBS223_SSP_TQB2Ports};

ZRK_DEFINE_LEAF_FACTORY(BS223_SSP_TQB2, Component__BS223_SSP_TQB2::kRow)

Component__BS223_SSP_TQB2::Component__BS223_SSP_TQB2(const char* qualifiedName,
                                                     loom::SimulationEngine* engine,
                                                     const loom::Params& parameters)
    : LeafComponent(qualifiedName, engine, parameters, kLeaf) {
    // Both children must exist before the connections at the end of the constructor look up their
    // ports.
    loom::ComponentBase* prescaler = createChild(kRow.children[SSP_PRESCALER]);
    loom::ComponentBase* busslave = createChild(kRow.children[SSP_BUS_SLAVE]);

    loom::bindBehaviour<&Component__BS223_SSP_TQB2::receive>(rxd.connector.setValue, this);
    loom::bindBehaviour<&Component__BS223_SSP_TQB2::ignoreResponse>(rx_dma_port.connector.response, this);
    loom::bindBehaviour<&Component__BS223_SSP_TQB2::ignoreResponse>(tx_dma_port.connector.response, this);
    loom::bindBehaviour<&Component__BS223_SSP_TQB2::deviceRead>(device.connector.read, this);
    loom::bindBehaviour<&Component__BS223_SSP_TQB2::deviceWrite>(device.connector.write, this);
    // The debug accesses share the bus handlers, so a debugger read of SSPDR through this port
    // also takes a word out of the FIFO; only peekRegister leaves it there.
    loom::bindBehaviour<&Component__BS223_SSP_TQB2::deviceRead>(device.connector.debugRead, this);
    loom::bindBehaviour<&Component__BS223_SSP_TQB2::deviceWrite>(device.connector.debugWrite, this);

    publishMasterPort("rxintr", &rxintr);
    publishMasterPort("txintr", &txintr);
    publishMasterPort("rorintr", &rorintr);
    publishMasterPort("rtintr", &rtintr);
    publishMasterPort("intr", &intr);
    publishMasterPort("txd", &txd);
    publishSlavePort("rxd", &rxd);
    publishSlavePort("clkin", &clkin);
    publishSlavePort("clk", &clk);
    publishMasterPort("clkout", &clkout);
    publishMasterPort("rx_dma_port", &rx_dma_port);
    publishMasterPort("tx_dma_port", &tx_dma_port);
    publishSlavePort("qfxbus", &qfxbus);

    // A bus access runs from qfxbus through the bus slave to the device port, whose handlers were
    // bound above.
    qfxbus.connectTo(busslave->findPort("qfxbus_s"));
    busslave->findPort("device")->connectTo(&device);
    clk.connectTo(prescaler->findPort("clk_in"));
    prescaler->findPort("clk_out")->connectTo(&clkout);
    applyOwnParameters();
}

Component__BS223_SSP_TQB2::~Component__BS223_SSP_TQB2() = default;

// ---- Device port ----

// The whole register is read: a byte read of SSPDR pops a whole entry.
qfx::Tx_Result Component__BS223_SSP_TQB2::deviceRead(qfx::ReadTransaction tx) {
    if (!loom::periph::acceptsRead(loom::periph::AccessRule::WordRegister, tx))
        return loom::periph::REFUSED_ACCESS;
    loom::periph::answerRegisterRead(tx, readRegister(loom::periph::registerWordOffset(tx)));
    return qfx::Tx_Result::OK;
}

// Any size and address; success also when the offset is reported invalid.
qfx::Tx_Result Component__BS223_SSP_TQB2::deviceWrite(qfx::WriteTransaction tx) {
    // The address is used unrounded, unlike in deviceRead: a write to 0x009 matches no register,
    // is reported and still answers OK.
    writeRegister(static_cast<uint32_t>(tx.getAddress()), loom::periph::writtenRegisterValue(tx));
    return qfx::Tx_Result::OK;
}

// ---- Registers ----

// Reading DR takes the oldest received word and reading SSPMIS settles the
// lines on the masked status; an offset without a register is reported.
uint32_t Component__BS223_SSP_TQB2::readRegister(uint32_t offset) {
    if (offset == loom::periph::SSPDR) return read_data();
    // registerValue works out SSPMIS afresh, so this call is not needed for the value returned; it
    // brings regs_.mis and the receive lines in step with it.
    if (offset == loom::periph::SSPMIS) update_masked_status();
    const std::optional<uint32_t> value = registerValue(offset);
    if (!value) reportInvalidAddress("read", offset);
    return value.value_or(0);
}

uint32_t Component__BS223_SSP_TQB2::peekRegister(uint32_t offset) {
    return registerValue(offset).value_or(0);
}

std::optional<uint32_t> Component__BS223_SSP_TQB2::registerValue(uint32_t offset) const {
    using namespace loom::periph;
    switch (offset) {
        case SSPCR0:
            return regs_.cr0;
        case SSPCR1:
            return regs_.cr1;
        case SSPDR:
            // Shows the head of the ring without moving it, so that peekRegister can use this
            // function; taking the word out is left to read_data.
            return rxCount_ != 0 ? rxFifo_[rxHead_] : 0;
        case SSPSR:
            return regs_.sr;
        case SSPCPSR:
            return regs_.cpsr;
        case SSPIMSC:
            return regs_.imsc;
        case SSPRIS:
            return regs_.ris;
        case SSPMIS:
            return regs_.ris & regs_.imsc;
        case SSPICR:
            return 0;
        case SSPDMACR:
            return regs_.dmacr;
        default:
            break;
    }
    // Each register is 4 bytes on and each byte 8 bits up, hence the factor 2: offset 0xFE4 shifts
    // by 8 and reads 0xC2.
    if (offset % 4 == 0 && offset >= SSPPeriphID0 && offset <= SSPPeriphID3)
        return (identification_ >> (2 * (offset - SSPPeriphID0))) & 0xFF;
    if (offset % 4 == 0 && offset >= SSPBrindleID0 && offset <= SSPBrindleID3)
        return kSspRegisterTable.find(offset)->reset;
    return std::nullopt;
}

// The line goes out on standard output as the board's reports do, flushed at
// once, so that it keeps its place among them.
void Component__BS223_SSP_TQB2::reportInvalidAddress(const char* access, uint32_t offset) {
    // std::hex sticks to the stream, so std::dec has to follow the address or later numbers on
    // standard output would be printed in hexadecimal.
    std::cout << getName() << ": Access(" << access << ") Error: Invalid address 0x" << std::hex << offset
              << std::dec << std::endl;
}

void Component__BS223_SSP_TQB2::writeRegister(uint32_t offset, uint32_t value) {
    using namespace loom::periph;
    switch (offset) {
        case SSPCR0:
            regs_.cr0 = value;
            break;
        case SSPCR1:
            regs_.cr1 = value;
            break;
        case SSPDR:
            write_data(value);
            break;
        // Known but read-only registers get their own empty case, so that writing them is not
        // reported as an invalid address.
        case SSPSR:
        case SSPRIS:
        case SSPMIS:
            break;
        case SSPCPSR:
            regs_.cpsr = value & kPrescaleMask;
            break;
        case SSPIMSC:
            regs_.imsc = value;
            // Masking a pending receive interrupt lowers its line here. Unmasking one raises
            // nothing yet: the lines go up at the next read_data that leaves four words or fewer.
            update_masked_status();
            break;
        case SSPICR:
            clear_interrupts(value);
            break;
        case SSPDMACR:
            regs_.dmacr = value;
            break;
        default:
            reportInvalidAddress("write", offset);
            break;
    }
}

// ---- Data paths ----

void Component__BS223_SSP_TQB2::receive(uint32_t value) {
    // Counted before the overrun check, so that write_data takes even a dropped word as the peer's
    // answer and adds no 0 word.
    ++wordsReceived_;
    // A full FIFO keeps its eight words and drops the new one. The overrun bit is recorded even
    // while masked, but the lines rise only when SSPIMSC lets it through, and no DMA request is
    // sent.
    if (rxCount_ == kFifoDepth) {
        regs_.ris |= kOverrunInterrupt;
        update_masked_status();
        if (regs_.mis & kOverrunInterrupt) {
            drive(rorintr, loom::SignalState::Asserted);
            drive(intr, loom::SignalState::Asserted);
        }
        return;
    }
    // The free slot follows the newest word, wrapping at the end: head 6 with three words held
    // gives (6 + 3) % 8 = 1. Only the low 16 bits are kept.
    rxFifo_[(rxHead_ + rxCount_) % kFifoDepth] = static_cast<uint16_t>(value & 0xFFFF);
    ++rxCount_;
    update_receive_status();
    // With the threshold at 4, the fifth word clears the raw receive interrupt, and
    // update_masked_status lowers its line if it was up.
    if (rxCount_ > threshold()) {
        regs_.ris &= ~kReceiveInterrupt;
        update_masked_status();
    }
    // Strictly below the threshold counts as few here: the third word held sends 1 and the fourth
    // sends 2, whereas read_data sends 1 when four are left.
    request_rx_dma(rxCount_ < threshold() ? kRequestFew : kRequestMany);
}

uint32_t Component__BS223_SSP_TQB2::read_data() {
    uint32_t value = 0;
    // An empty FIFO yields 0 and leaves the ring alone, but the steps below still run, so such a
    // read also sets the receive interrupt and sends a request.
    if (rxCount_ != 0) {
        value = rxFifo_[rxHead_];
        rxHead_ = (rxHead_ + 1) % kFifoDepth;
        --rxCount_;
    }
    update_receive_status();
    if (rxCount_ > threshold()) {
        request_rx_dma(kRequestMany);
        return value;
    }
    // The raw bit must be set before the masked status is worked out, because the test below looks
    // at the masked copy.
    regs_.ris |= kReceiveInterrupt;
    update_masked_status();
    if (regs_.mis & kReceiveInterrupt) {
        drive(rxintr, loom::SignalState::Asserted);
        drive(intr, loom::SignalState::Asserted);
    }
    request_rx_dma(kRequestFew);
    return value;
}

// The transmit FIFO passes the word on at once; the whole 32-bit value goes
// out.
void Component__BS223_SSP_TQB2::write_data(uint32_t value) {
    // The peer may answer from inside setValue by calling receive, so the count is taken before
    // the call and compared afterwards.
    const uint64_t receivedBefore = wordsReceived_;
    txd.connector.setValue(value);
    regs_.sr |= kTransmitEmpty | kTransmitNotFull;
    // The filler word takes the normal receive path and can overrun: starting from an empty FIFO,
    // the ninth write without a read in between sets the overrun bit.
    if (wordsReceived_ == receivedBefore) receive(0);
}

// Acts on the lines only; regs_.ris and regs_.mis keep their bits. The value is stored in
// regs_.icr, yet SSPICR reads 0.
void Component__BS223_SSP_TQB2::clear_interrupts(uint32_t value) {
    regs_.icr = value;
    if (value & kTimeoutInterrupt) {
        drive(rtintr, loom::SignalState::Released);
        drive(intr, loom::SignalState::Released);
    }
    if (value & kOverrunInterrupt) {
        drive(rorintr, loom::SignalState::Released);
        drive(intr, loom::SignalState::Released);
    }
}

void Component__BS223_SSP_TQB2::update_receive_status() {
    // Both bits follow the count separately: with eight words held, and the two transmit bits set,
    // the status is 0xF.
    regs_.sr = rxCount_ != 0 ? regs_.sr | kReceiveNotEmpty : regs_.sr & ~kReceiveNotEmpty;
    regs_.sr = rxCount_ == kFifoDepth ? regs_.sr | kReceiveFull : regs_.sr & ~kReceiveFull;
}

void Component__BS223_SSP_TQB2::update_masked_status() {
    const uint32_t before = regs_.mis;
    regs_.mis = regs_.ris & regs_.imsc;
    // Goes on only when the masked receive bit has just dropped from 1 to 0. With SSPRIS 0xC,
    // changing SSPIMSC from 0xC to 0x8 lowers rxintr but leaves intr alone, since 0x8 is still
    // pending.
    if ((before & kReceiveInterrupt) == 0 || (regs_.mis & kReceiveInterrupt) != 0) return;
    drive(rxintr, loom::SignalState::Released);
    if (regs_.mis == 0) drive(intr, loom::SignalState::Released);
}

void Component__BS223_SSP_TQB2::drive(Signal_45& output, loom::SignalState level) {
    // An interrupt output may be left unconnected, and then the change of level is simply dropped.
    if (!output.connector.setValue.isUnbound()) output.connector.setValue(level);
}

// Sent only to a bound peer.
void Component__BS223_SSP_TQB2::request_rx_dma(uint32_t word) {
    if (!rx_dma_port.connector.request.isUnbound()) rx_dma_port.connector.request(word);
}

uint32_t Component__BS223_SSP_TQB2::threshold() const {
    // 0.5 * 8 gives 4 words; any fraction would be cut off by the cast.
    return static_cast<uint32_t>(thresholdFraction_ * kFifoDepth);
}

// ---- Life cycle ----

void Component__BS223_SSP_TQB2::initAfterChildren() {
    identification_ = kIdentificationWord;
    thresholdFraction_ = kThresholdFraction;
}

// The register block cleared before the children's reset; a receive
// interrupt that was pending is lowered with it.
void Component__BS223_SSP_TQB2::resetOwnState(int) {
    // update_masked_status detects a drop by comparing with the old regs_.mis. Clearing that field
    // with the rest would hide the drop and leave rxintr asserted after the reset.
    const uint32_t masked = regs_.mis;
    regs_ = Registers{};
    regs_.mis = masked;
    update_masked_status();
}

// The receive FIFO keeps its words, and the status shows them.
void Component__BS223_SSP_TQB2::resetAfterChildren(int) {
    // The reset value comes first and the receive bits are then added from the count: three words
    // kept across the reset give 0x7.
    regs_.sr = kStatusAtReset;
    // regs_.mis needs no update after this, because resetOwnState has cleared SSPIMSC and so
    // masked every raw bit.
    regs_.ris = kRawStatusAtReset;
    update_receive_status();
}

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
