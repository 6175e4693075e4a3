// The unit passed between the stream ports and the channels.
#pragma once

#include <array>
#include <cstdint>

namespace ns_uvo_dmac {

struct StreamBeat {
    // Bytes 0 to 15, read and written as two little-endian 64-bit words.
    std::array<std::uint8_t, 16> data{};
    std::uint16_t size = 0;
    std::uint32_t channel = 0;
    bool last = false;
};

}  // namespace ns_uvo_dmac
