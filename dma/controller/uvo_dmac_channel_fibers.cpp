/*
 * Runs the two sides of a channel as simulation threads that sleep until there is work. Each loop
 * passes awaitWork, takes one step of its side and, if that leaves WAIT_FOR_NEXT_TRANS, lets a
 * clock cycle pass. wake notes the channel's current command run in wokenIn_, and awaitWork
 * compares it with the run it finds. Without a scheduler there is no run signal and the waits
 * return at once.
 */
#include "dma/controller/uvo_dmac_channel_fibers.h"

#include <utility>

#include "framework/clock/frequency_sources.h"
#include "framework/schedaccess/tick_conversion.h"
#include "runtime/hot_path.h"

namespace ns_uvo_dmac {

TransferFiber::TransferFiber(loom::SimulationContext* context, UvoDmacChannel& channel, const char* fiberName,
                             bool sourceSide)
    : SchedulerFiber(context, channel.name(), fiberName), channel_(channel), sourceSide_(sourceSide) {
    if (scheduler() != nullptr) {
        const std::string signalName = channel.name() + "." + fiberName + "RunEvent";
        runSignal_.reset(scheduler()->createThreadSignal(signalName.c_str()));
    }
}

ZRK_HOT void TransferFiber::wake() {
    start();
    // A busy side that is not asleep needs no note, as its loop tests for work again anyway. The
    // note is written before the notify, so the woken fiber finds it.
    if (asleep_ || channel_.sideIdle(sourceSide_)) wokenIn_ = channel_.commandRun();
    if (runSignal_) runSignal_->notify();
}

void TransferFiber::startIdle() {
    start();
    if (runSignal_) runSignal_->notify();
}

// A destination that must stop (a command, an error, a pending bus error of
// the source) does not sleep waiting for data that will not come: it steps
// to its boundary.
ZRK_HOT bool TransferFiber::sideHasWork() const {
    if (channel_.sideIdle(sourceSide_)) return false;
    return sourceSide_ || channel_.destinationReady() || channel_.stopTest();
}

ZRK_HOT void TransferFiber::awaitWork() {
    for (;;) {
        // Taking the note empties it, so one wake allows at most one step without work. Woken in
        // run 4 but looking in run 5, the fiber sleeps again.
        const std::uint64_t woken = std::exchange(wokenIn_, kNoWake);
        // No run signal without a scheduler.
        if (sideHasWork() || woken == channel_.commandRun() || !runSignal_) return;
        asleep_ = true;
        scheduler()->wait(runSignal_.get());
        asleep_ = false;
    }
}

ZRK_HOT void TransferFiber::waitClockCycle() {
    if (scheduler() == nullptr) return;
    loom::v1_scheduler::FrequencySource* clock = channel_.clock();
    const double hz = clock != nullptr ? clock->getFrequency() : 0.0;
    const double tickLength = scheduler()->getTickLength();
    // The conversion is repeated only when the frequency or tick length has changed, since this
    // wait may follow every step.
    if (hz != cycle_.hz || tickLength != cycle_.tickLength)
        cycle_ = {hz, tickLength, loom::cyclesToTicksAt(1, hz, tickLength)};
    scheduler()->wait(cycle_.ticks);
}

bool TransferFiber::callerMayWait() const {
    return scheduler() != nullptr && scheduler()->currentThread() != nullptr;
}

UvoDmacChannel::SourceTxnFiber::SourceTxnFiber(loom::SimulationContext* context, UvoDmacChannel& channel)
    : TransferFiber(context, channel, "SourceTxnFiber", true) {}

ZRK_HOT void UvoDmacChannel::SourceTxnFiber::threadProc() {
    for (;;) {
        awaitWork();
        channel_.sourceStep();
        if (channel_.sourceState() == thread_state_t::WAIT_FOR_NEXT_TRANS) waitClockCycle();
    }
}

UvoDmacChannel::DestinationTxnFiber::DestinationTxnFiber(loom::SimulationContext* context,
                                                         UvoDmacChannel& channel)
    : TransferFiber(context, channel, "DestinationTxnFiber", false) {}

ZRK_HOT void UvoDmacChannel::DestinationTxnFiber::threadProc() {
    for (;;) {
        awaitWork();
        channel_.destinationStep();
        if (channel_.destinationState() == thread_state_t::WAIT_FOR_NEXT_TRANS) waitClockCycle();
    }
}

}  // namespace ns_uvo_dmac
