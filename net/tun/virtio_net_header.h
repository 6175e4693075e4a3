// The virtio-net header that a TAP device opened with IFF_VNET_HDR puts in
// front of every frame: what the device asks of a frame it hands over, and
// the checksum it may leave for the receiver to complete.
#pragma once

#include <cstdint>

namespace vnet {

// The fields every header size carries, in host order.
struct Header {
    static constexpr uint32_t kBytes = 10;
    static constexpr uint8_t kNeedsChecksum = 1;

    uint8_t flags = 0;
    uint8_t gsoType = 0;
    uint16_t headerLength = 0;
    uint16_t gsoSize = 0;
    uint16_t checksumStart = 0;
    uint16_t checksumOffset = 0;
};

// The header at `bytes` (at least Header::kBytes long).
Header parse(const uint8_t* bytes);

// When the header asks for it, writes the Internet checksum of the bytes
// from checksumStart to the end of the frame, seeded with what the field
// holds, into the field at checksumStart + checksumOffset (0 is sent as
// 0xFFFF). A field that does not lie inside the frame is left alone.
void completeChecksum(const Header& header, uint8_t* frame, uint32_t length);

}  // namespace vnet
