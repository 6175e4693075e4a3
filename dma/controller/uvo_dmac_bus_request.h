// A channel's record of one bus access: the source unit read, the
// destination unit write or the command-link read.
#pragma once

#include <cstdint>

namespace ns_uvo_dmac {

// What travels with every access of a request.
struct ChannelRequestAttributes {
    bool secure = false;
    bool privileged = false;
    // The channel ID when it is valid, else 0.
    std::uint32_t channelId = 0;
    // 2 for SHAREATTR 2, 1 for 3, else 0.
    std::uint32_t shareCode = 0;
    std::uint32_t memAttrLo = 0;
    std::uint32_t memAttrHi = 0;
    // The bus attribute word: encoded memory attributes (bits 0-7, 13-16),
    // shareability (8-9), privileged (10), non-secure (11).
    std::uint32_t word = 0;
};

struct ChannelBusRequest {
    bool isRead = false;
    std::uint32_t channel = 0;
    std::uint64_t address = 0;
    std::uint64_t data = 0;
    std::uint32_t size = 0;
    std::uint8_t priority = 0;
    ChannelRequestAttributes attributes;
    // 0 for master port 0, 1 for master port 1.
    std::uint32_t port = 0;
};

}  // namespace ns_uvo_dmac
