// Command links as a guest lays them out: the input fills a 64 KiB memory on
// the controller's first bus master and names where channel 0's first link
// element lies; a command of transfer type 0 with its link enabled starts
// the chain. No simulation runs: the fake scheduler records the channel's
// fibers and their run signals, and the target plays both fibers as their
// loops do (a side steps while it has work, or when it was woken), for a
// bounded number of rounds, so that chains of any length end. Building the
// controller takes long, so one controller, made before the first input,
// serves every input, reset through its reset input before each.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "dma/controller/uvo_dmac_channel.h"
#include "framework/protocol/signal_port.h"
#include "tests/dma/controller/dmac_fixture.h"
#include "tests/dma/controller/fiber_scheduler.h"
#include "tests/peripherals/rig/memory_slave.h"
#include "tests/support/fuzz_input.h"

namespace {

using Fixture = dmac_test::DmacFixtureOn<dma_test::FiberScheduler>;
using ns_uvo_dmac::UvoDmacChannel;

constexpr uint64_t kMemoryBytes = 0x10000;
constexpr int kMaxRounds = 256;
constexpr uint64_t kChannel0 = 0x1000;
constexpr uint64_t kCmd = kChannel0 + 0x00, kCtrl = kChannel0 + 0x0C, kLinkAddr = kChannel0 + 0x78;
// 32-bit units, transfer type 0: the command only follows its link.
constexpr uint32_t kLinkOnlyControl = 2;
constexpr uint32_t kLinkEnable = 1;
constexpr uint32_t kEnableCommand = 1;

// One fiber of the channel as its loop sees it: how often its run signal
// was notified, and how many of those it has answered.
class PlayedFiber {
public:
    PlayedFiber(const dma_test::FiberScheduler& scheduler, std::string signalName)
        : scheduler_(scheduler), signalName_(std::move(signalName)) {}

    // Whether a wake came since the last look.
    bool woken() {
        int notifies = 0;
        for (const auto& signal : scheduler_.signals)
            if (signal.name == signalName_) notifies = signal.notifies;
        const bool fresh = notifies > answered_;
        answered_ = notifies;
        return fresh;
    }

private:
    const dma_test::FiberScheduler& scheduler_;
    std::string signalName_;
    int answered_ = 0;
};

// The controller with its memory, made once per process.
struct LinkRig {
    // Wires the memory and the reset input, starts the controller (which
    // makes its channels) and answers channel 0.
    UvoDmacChannel& started() {
        fixture.dmac->qfxbus_m0.connectTo(memory.busPort());
        reset.connectTo(fixture.dmac->findPort("reset_in"));
        fixture.start();
        return fixture.dmac->channel(0);
    }

    // Plays the channel's two fibers until neither has work.
    void playFibers() {
        for (int round = 0; round < kMaxRounds; ++round) {
            const bool sourceRuns = source.woken() || !channel.sideIdle(true);
            if (sourceRuns) channel.sourceStep();
            const bool destinationHasWork =
                !channel.sideIdle(false) && (channel.destinationReady() || channel.stopTest());
            const bool destinationRuns = destination.woken() || destinationHasWork;
            if (destinationRuns) channel.destinationStep();
            if (!sourceRuns && !destinationRuns) return;
        }
    }

    Fixture fixture;
    periph_rig::MemorySlave memory{"board:memory", kMemoryBytes};
    loom::Signal reset;
    UvoDmacChannel& channel = started();
    PlayedFiber source{fixture.scheduler, channel.name() + ".SourceTxnFiberRunEvent"};
    PlayedFiber destination{fixture.scheduler, channel.name() + ".DestinationTxnFiberRunEvent"};
};

// Made before the first input, outside the time an input may take.
LinkRig* theRig = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    theRig = new LinkRig;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    LinkRig& rig = *theRig;
    zrk_fuzz::FuzzInput in(data, size);
    const uint32_t firstElement = in.u16() & ~3u;
    const std::vector<uint8_t> image = in.bytes(kMemoryBytes);
    rig.reset.connector.setValue(loom::SignalState::Asserted);
    rig.source.woken();
    rig.destination.woken();
    std::fill(std::copy(image.begin(), image.end(), rig.memory.bytes.begin()), rig.memory.bytes.end(), 0);
    rig.memory.accesses.clear();
    auto& fixture = rig.fixture;
    fixture.write(kCtrl, kLinkOnlyControl, dmac_test::kSecurePrivileged);
    fixture.write(kLinkAddr, firstElement | kLinkEnable, dmac_test::kSecurePrivileged);
    fixture.write(kCmd, kEnableCommand, dmac_test::kSecurePrivileged);
    rig.playFibers();
    return 0;
}
