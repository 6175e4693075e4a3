// A channel's two transfer fibers: each sleeps on its run signal while its
// side has nothing to do, runs its side's step, and waits one clock cycle
// when the side has more to do. A wake that finds its side idle while the
// fiber is not asleep (not started yet, waiting out a clock cycle or a bus
// access, inside its step) is kept: a reset and a new command in one
// instant leave the side idle as before, so only the wake tells the fiber
// that its command started. A wake counts only for the run of the command
// it was sent in: once that command ended, was replaced or paused, the
// fiber goes back to sleep instead of stepping the channel's next command.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "dma/controller/uvo_dmac_channel.h"
#include "dma/controller/uvo_dmac_scheduler_fiber.h"

namespace ns_uvo_dmac {

// What both fibers share: the channel, the run signal and the waits.
class TransferFiber : public SchedulerFiber {
public:
    TransferFiber(loom::SimulationContext* context, UvoDmacChannel& channel, const char* fiberName,
                  bool sourceSide);

    // Starts the thread if needed, then notifies the run signal.
    void wake();
    // The same at construction, where the side has nothing to do yet.
    void startIdle();
    // Returns when the side has work or was woken in the channel's current
    // command run; otherwise sleeps on the run signal.
    void awaitWork();
    // One cycle of the channel's clock (0 ticks at 0 Hz: a kernel yield).
    void waitClockCycle();
    // Whether the caller runs on a scheduler thread and may wait.
    bool callerMayWait() const;

protected:
    UvoDmacChannel& channel_;

private:
    // Whether the side has a step to take. Asked before every unit, so that
    // the way a unit's data passes costs no call beyond the step's own.
    bool sideHasWork() const;

    // No wake waits to be taken.
    static constexpr std::uint64_t kNoWake = std::numeric_limits<std::uint64_t>::max();

    std::unique_ptr<loom::v1_scheduler::ThreadSignal> runSignal_;
    const bool sourceSide_;
    bool asleep_ = false;
    // The command run of the last wake not yet taken (kNoWake for none).
    std::uint64_t wokenIn_ = kNoWake;
    // One clock cycle in ticks, for the frequency and tick length it was worked out at.
    struct CycleTicks {
        double hz = 0.0;
        double tickLength = 0.0;
        std::uint64_t ticks = 0;
    };
    CycleTicks cycle_;
};

class UvoDmacChannel::SourceTxnFiber : public TransferFiber {
public:
    SourceTxnFiber(loom::SimulationContext* context, UvoDmacChannel& channel);
    void threadProc() override;
};

class UvoDmacChannel::DestinationTxnFiber : public TransferFiber {
public:
    DestinationTxnFiber(loom::SimulationContext* context, UvoDmacChannel& channel);
    void threadProc() override;
};

}  // namespace ns_uvo_dmac
