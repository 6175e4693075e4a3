// The channel engine alone, on two fake generators (one memory per bus
// master, both filled with the pattern "byte at a = a mod 256"), with the
// helpers that build control and configuration words.
#pragma once

#include <cstdint>
#include <vector>

#include "peripherals/dmac/dmac_engine.h"
#include "tests/peripherals/dmac/fake_generator.h"

namespace dmac_test {

// Source and destination line numbers the set-ups use for peripherals.
inline constexpr uint32_t kSrcLine = 1;
inline constexpr uint32_t kDstLine = 2;

enum Width : uint32_t { BYTE = 0, HALF = 1, WORD = 2 };

struct ControlWord {
    uint32_t size = 0;
    uint32_t srcBurstCode = 0;
    uint32_t dstBurstCode = 0;
    Width srcWidth = WORD;
    Width dstWidth = WORD;
    bool srcIncrement = true;
    bool dstIncrement = true;
    uint32_t srcMaster = 0;
    uint32_t dstMaster = 0;
    bool terminalCount = false;

    uint32_t word() const {
        return size | srcBurstCode << 12 | dstBurstCode << 15 | uint32_t{srcWidth} << 18 |
               uint32_t{dstWidth} << 21 | srcMaster << 24 | dstMaster << 25 | uint32_t{srcIncrement} << 26 |
               uint32_t{dstIncrement} << 27 | uint32_t{terminalCount} << 31;
    }
};

// An enabled configuration of `flow` with the set-ups' request lines.
inline uint32_t configWord(uint32_t flow, uint32_t extra = 0) {
    return 1u | kSrcLine << 1 | kDstLine << 6 | flow << 11 | extra;
}

// The word the pattern holds at a multiple of 4.
inline uint32_t patternWord(uint32_t address) {
    uint32_t word = 0;
    for (uint32_t k = 0; k < 4; ++k) word |= ((address + k) & 0xFF) << (8 * k);
    return word;
}

class EngineBench : public loom::periph::DmacEngine::ErrorStatus {
public:
    explicit EngineBench(uint32_t fifoSize = 16, bool generateClear = false) {
        for (FakeGenerator& m : master)
            for (size_t a = 0; a < m.memory.size(); ++a) m.memory[a] = static_cast<uint8_t>(a);
        engine.generators.read = {&master[0], &master[1]};
        engine.generators.write = {&master[0], &master[1]};
        for (auto& channel : engine.channels) {
            channel.fifo_size = fifoSize;
            channel.generate_clear = generateClear;
        }
    }

    // Channel n programmed and enabled as the controller does it.
    loom::periph::DmacChannel& enable(uint32_t n, const ControlWord& control, uint32_t config,
                                      uint32_t src = 0x100, uint32_t dst = 0x800) {
        loom::periph::DmacChannel& channel = engine.channels[n];
        channel.src_addr = src;
        channel.dst_addr = dst;
        engine.decode_control(channel, control.word());
        engine.latch_flow_control(channel, config);
        channel.config = config;
        engine.link_channel(n);
        channel.state = loom::periph::ChannelState::Active;
        return channel;
    }

    // A peripheral's request word on line k.
    void request(uint32_t k, uint32_t word) {
        engine.lines[k].hardware = word;
        engine.refresh_requests(k);
    }

    void raiseChannelError(uint32_t channel) override { errors.push_back(channel); }

    FakeGenerator master[2];
    loom::periph::DmacEngine engine{*this};
    std::vector<uint32_t> errors;
};

}  // namespace dmac_test
