/*
 * Decodes the header a TAP device puts before a frame and finishes the checksum that the device
 * left open.
 */
#include "net/tun/virtio_net_header.h"

#include <cstring>

namespace vnet {
namespace {

uint16_t load16(const uint8_t* bytes) {
    uint16_t value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

// The one's-complement sum of big-endian 16-bit words, an odd last byte
// padded with zero.
uint32_t sumWords(const uint8_t* bytes, uint32_t length) {
    uint64_t sum = 0;
    uint32_t i = 0;
    for (; i + 1 < length; i += 2) sum += uint32_t{bytes[i]} << 8 | bytes[i + 1];
    // Bytes 01 02 03 add 0x0102 and 0x0300, giving 0x0402.
    if (i < length) sum += uint32_t{bytes[i]} << 8;
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<uint32_t>(sum);
}

}  // namespace

Header parse(const uint8_t* bytes) {
    Header header;
    header.flags = bytes[0];
    header.gsoType = bytes[1];
    header.headerLength = load16(bytes + 2);
    header.gsoSize = load16(bytes + 4);
    header.checksumStart = load16(bytes + 6);
    header.checksumOffset = load16(bytes + 8);
    return header;
}

void completeChecksum(const Header& header, uint8_t* frame, uint32_t length) {
    if ((header.flags & Header::kNeedsChecksum) == 0) return;
    const uint32_t start = header.checksumStart;
    const uint32_t field = start + header.checksumOffset;
    // With start 34 and offset 16 the field is at 50, so the frame needs 52 bytes. Passing this
    // test also puts start below length, so length - start cannot wrap.
    if (field + 2 > length) return;
    // The field is summed with its old contents, so it must not be cleared first.
    uint16_t checksum = static_cast<uint16_t>(~sumWords(frame + start, length - start));
    if (checksum == 0) checksum = 0xFFFF;
    frame[field] = static_cast<uint8_t>(checksum >> 8);
    frame[field + 1] = static_cast<uint8_t>(checksum);
}

}  // namespace vnet
