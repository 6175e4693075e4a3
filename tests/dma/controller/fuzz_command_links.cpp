// Command links as a guest lays them out: the input picks one of the
// controller's channels (their FIFOs differ in depth), the command's control
// word (its transfer type among the rest), its source, destination and size,
// where in a 64 KiB memory on the controller's first bus master its bytes
// lie (wrapping round the end) and where the first link element is; the
// command, with its link enabled, starts the chain. No simulation runs: the
// fake scheduler records the channels' fibers and their run signals, and the
// target plays the chosen channel's two fibers as their loops do (a side
// steps while it has work, or when it was woken), for a bounded number of
// rounds, so that chains of any length end. Building the controller takes
// long, so one controller, made before the first input, serves every input,
// reset through its reset input before each.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <iterator>
#include <string>
#include <utility>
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
// Channel n's registers lie at 0x1000 + n * 0x100.
constexpr uint64_t kChannelRegisters = 0x1000, kChannelStride = 0x100;
constexpr uint64_t kCmd = 0x00, kCtrl = 0x0C, kSrcAddr = 0x10, kDesAddr = 0x18, kXSize = 0x20,
                   kLinkAddr = 0x78;
constexpr uint32_t kLinkEnable = 1;
constexpr uint32_t kEnableCommand = 1;
// FIFO depths of the channels, from the smallest to the largest allowed.
constexpr const char* kFifoDepths[] = {"1", "2", "8", "64"};
constexpr unsigned kChannels = std::size(kFifoDepths);

loom::Params controllerParams() {
    loom::Params params{{"NUM_CHANNELS", std::to_string(kChannels)}};
    for (unsigned n = 0; n < kChannels; ++n)
        params["CH_" + std::to_string(n) + "_FIFO_DEPTH"] = kFifoDepths[n];
    return params;
}

// One fiber of a channel as its loop sees it: how often its run signal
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

// The fibers of one channel, and where its registers lie.
struct PlayedChannel {
    PlayedChannel(const dma_test::FiberScheduler& scheduler, UvoDmacChannel& channel, unsigned index)
        : channel(channel),
          registers(kChannelRegisters + kChannelStride * index),
          source(scheduler, channel.name() + ".SourceTxnFiberRunEvent"),
          destination(scheduler, channel.name() + ".DestinationTxnFiberRunEvent") {}

    // Plays the two fibers until neither has work.
    void play() {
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

    UvoDmacChannel& channel;
    uint64_t registers;
    PlayedFiber source;
    PlayedFiber destination;
};

// The controller with its memory, made once per process.
struct LinkRig {
    // Wires the memory and the reset input and starts the controller, which
    // makes its channels.
    LinkRig() {
        fixture.dmac->qfxbus_m0.connectTo(memory.busPort());
        reset.connectTo(fixture.dmac->findPort("reset_in"));
        fixture.start();
        for (unsigned n = 0; n < kChannels; ++n)
            channels.emplace_back(fixture.scheduler, fixture.dmac->channel(n), n);
    }

    Fixture fixture{controllerParams()};
    periph_rig::MemorySlave memory{"board:memory", kMemoryBytes};
    loom::Signal reset;
    std::deque<PlayedChannel> channels;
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
    PlayedChannel& played = rig.channels[in.byte() % kChannels];
    const uint32_t control = in.u32();
    const uint32_t source = in.u16();
    const uint32_t destination = in.u16();
    const uint32_t units = in.u32();
    const uint32_t firstElement = in.u16();
    const uint32_t placement = in.u16();
    const std::vector<uint8_t> image = in.bytes(kMemoryBytes);

    rig.reset.connector.setValue(loom::SignalState::Asserted);
    played.source.woken();
    played.destination.woken();
    std::fill(rig.memory.bytes.begin(), rig.memory.bytes.end(), 0);
    for (size_t i = 0; i < image.size(); ++i) rig.memory.bytes[(placement + i) % kMemoryBytes] = image[i];
    rig.memory.accesses.clear();

    for (const auto& [offset, value] : {std::pair{kCtrl, control},
                                        {kSrcAddr, source},
                                        {kDesAddr, destination},
                                        {kXSize, units},
                                        {kLinkAddr, firstElement | kLinkEnable},
                                        {kCmd, kEnableCommand}})
        rig.fixture.write(played.registers + offset, value, dmac_test::kSecurePrivileged);
    played.play();
    return 0;
}
