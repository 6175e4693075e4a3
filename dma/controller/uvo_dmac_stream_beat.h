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

// Word 0 (bytes 0-7) or 1 (bytes 8-15) of a beat's data, little-endian.
inline std::uint64_t beatWord(const StreamBeat& beat, unsigned index) {
    std::uint64_t word = 0;
    for (unsigned i = 0; i < 8; ++i) word |= std::uint64_t{beat.data[8 * index + i]} << (8 * i);
    return word;
}

inline void setBeatWord(StreamBeat& beat, unsigned index, std::uint64_t word) {
    for (unsigned i = 0; i < 8; ++i) beat.data[8 * index + i] = static_cast<std::uint8_t>(word >> (8 * i));
}

}  // namespace ns_uvo_dmac
