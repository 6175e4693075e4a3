// The streaming bridge's private clock, its timer and the DMA block that
// each timer event may move.
#include <iostream>
#include <vector>

#include "bus/records/transaction_attributes.h"
#include "debug/core/factory_handle.h"
#include "framework/clock/clock_factories.h"
#include "framework/connect/behaviour_binding.h"
#include "framework/protocol/loom_control_protocol.h"
#include "hostio/bridges/vsi_bridge.h"
#include "hostio/bridges/vsi_registers.h"

namespace KPX {

using namespace vsi_registers;

namespace {

// A code, not a byte count: it stands for the 4-byte words that moveDmaBlock steps through.
constexpr int32_t kWordSizeCode = 2;

// The handle holds the factory just for this call; the component made belongs to the returned
// pointer.
std::unique_ptr<loom::ComponentBase> makeClockPart(loom::ComponentFactory* madeFactory,
                                                   const std::string& name, loom::SimulationEngine* engine,
                                                   const loom::Params& params) {
    const loom::FactoryHandle factory(madeFactory);
    return std::unique_ptr<loom::ComponentBase>(factory->instantiate(name, engine, params));
}

}  // namespace

// Chains master clock, divider and timer, then connects the timer's control and callback to the
// bridge. The frequency is in MHz and sets the rate at which the timer counts its interval.
void VSI_Bridge::buildClocks(uint32_t frequencyMHz) {
    const std::string path = getHierarchicalName();
    loom::Params params;
    masterClock_ = makeClockPart(loom::createMasterClockFactory(), path + ".vsi_main_clock",
                                 simulationContext(), params);
    clockTimer_ =
        makeClockPart(loom::createClockTimerFactory(), path + ".vsi_tm", simulationContext(), params);
    // Multiplied in 64 bits, as 4295 MHz and above would overflow 32 bits.
    params["mul"] = std::to_string(uint64_t{frequencyMHz} * 1000000);
    divider_ =
        makeClockPart(loom::createClockDividerFactory(), path + "vsi_clk_div", simulationContext(), params);
    masterClock_->findPort("clk_out")->connectTo(divider_->findPort("clk_in"));
    divider_->findPort("clk_out")->connectTo(clockTimer_->findPort("clk_in"));
    {
        // The bridge itself runs interconnect and then reset on the master clock and the divider,
        // as they are not its children. This comes after their clock ports are connected.
        loom::LOOMControlProtocol control;
        control.connectTo(masterClock_->findPort("$control"));
        control.connectTo(divider_->findPort("$control"));
        control.connector.interconnect();
        control.connector.reset(0);
    }
    timerControl_.connectTo(clockTimer_->findPort("timer_control"));
    clockTimer_->findPort("timer_callback")->connectTo(&timerCallback_);
    loom::bindBehaviour<&VSI_Bridge::timerEvent>(timerCallback_.connector.signal, this);
}

// Only a change of RUN touches the timer. Going from 0x1 to 0x5 turns on the interrupt while the
// current interval runs on; going from 0x0 to 0x1 zeroes the event count and arms the timer.
void VSI_Bridge::writeTimerControl(uint32_t value) {
    Registers& r = registers_;
    if (((value ^ r.timerControl) & kTimerRun) != 0) {
        if ((value & kTimerRun) != 0) {
            r.timerEvents = 0;
            timerControl_.connector.set(r.timerInterval);
        } else {
            timerControl_.connector.cancel();
        }
    }
    r.timerControl = value;
    script_.callInt("wrTimer", {0, value});
}

// The order matters to script and guest: the block is moved and the event counted before the
// script hears of it, and the interrupt comes after both.
uint32_t VSI_Bridge::timerEvent() {
    Registers& r = registers_;
    if ((r.timerControl & kTimerDma) != 0 && (r.dmaControl & kDmaEnable) != 0) moveDmaBlock();
    ++r.timerEvents;
    script_.callInt("timerEvent");
    if ((r.timerControl & kTimerInterrupt) != 0) setInterruptStatus(r.irqStatus | 1);
    if ((r.timerControl & kTimerPeriodic) != 0) {
        // Armed with the interval as it is now, so a change made since the last event takes effect
        // here.
        timerControl_.connector.set(r.timerInterval);
    } else {
        // Clearing RUN lets the guest start the timer again with a plain write of 1, which
        // writeTimerControl would otherwise see as no change. The script is told of the new
        // control value.
        r.timerControl &= ~kTimerRun;
        script_.callInt("wrTimer", {0, r.timerControl});
    }
    return 0;
}

// Moves one block of at most kMaxDmaBlock bytes and then steps the index, even when the size was
// too large or the bus refused a word. A size of 0 makes no bus access but still calls the script.
void VSI_Bridge::moveDmaBlock() {
    Registers& r = registers_;
    const uint32_t size = r.dmaSize;
    if (size > kMaxDmaBlock) {
        // This flag is not cleared when DMA is enabled again, unlike the fault flag, so the size
        // is warned of once in the bridge's life.
        if (!dmaSizeWarned_) {
            warningStream << "DMA block size " << size << " exceeds " << kMaxDmaBlock
                          << " bytes; no data moved" << std::flush;
            dmaSizeWarned_ = true;
        }
    } else {
        // Whole words: the last word of a ragged block reaches past it, its extra bytes 0.
        std::vector<uint8_t> buffer((size + 3) / 4 * 4);
        // Blocks lie end to end: address 0x1000, size 0x100 and index 2 give 0x1200. The sum is 32
        // bits wide and wraps.
        const uint32_t base = r.dmaAddress + size * r.dmaIndex;
        const qfx::TransactionAttributes attributes;
        qfx::RequestContext context;
        const auto access = [&](uint32_t word) {
            qfx::AccessDescriptor descriptor;
            descriptor.size = kWordSizeCode;
            descriptor.data = buffer.data() + 4 * word;
            return descriptor;
        };
        const uint32_t words = static_cast<uint32_t>(buffer.size() / 4);
        // Stops at the first word the bus refuses; false then.
        const auto moveWords = [&](bool toGuest) {
            for (uint32_t k = 0; k < words; ++k) {
                qfx::AccessDescriptor descriptor = access(k);
                const uint32_t address = base + 4 * k;
                const qfx::Tx_Result result =
                    toGuest ? generator_->write(&attributes, &context, address, descriptor)
                            : generator_->read(&attributes, &context, address, descriptor);
                if (!result.isOK()) {
                    reportDmaFault(address, result);
                    return false;
                }
            }
            return true;
        };
        if ((r.dmaControl & kDmaToScript) == 0) {
            // The script fills the buffer before the first guest write. If the bus then refuses a
            // word, the words before it stay written.
            script_.callBytes("rdDataDMA", nullptr, size, buffer.data());
            moveWords(true);
        } else if (moveWords(false)) {
            // The script gets the exact size, not the rounded one: a block of 6 bytes is read as
            // two words, but 6 bytes are handed over.
            script_.callBytes("wrDataDMA", buffer.data(), size, nullptr);
        }
    }
    // With a count of 3 the index runs 0, 1, 2, 0; with a count of 0 it does not move.
    if (r.dmaCount != 0) r.dmaIndex = r.dmaIndex + 1 == r.dmaCount ? 0 : r.dmaIndex + 1;
}

// Later refusals stay silent until writeRegister sees DMA go from disabled to enabled and clears
// the flag.
void VSI_Bridge::reportDmaFault(uint32_t address, qfx::Tx_Result result) {
    if (dmaFaultWarned_) return;
    dmaFaultWarned_ = true;
    // The stream is set back to decimal after the address, since std::hex would otherwise stay in
    // force for later numbers.
    warningStream << "DMA: guest memory refused the access at 0x" << std::hex << address << std::dec << " ("
                  << result << "); the block stops there" << std::flush;
}

}  // namespace KPX
