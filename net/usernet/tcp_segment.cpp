/*
 * Decodes the fixed TCP header and, through a separate reader, the options. Each function consumes
 * its reader front to back, so the order of the reads is the wire layout.
 */
#include "net/usernet/tcp_segment.h"

#include <algorithm>

namespace UserNetProxy {

namespace {

constexpr uint8_t kEndOfOptions = 0;
constexpr uint8_t kNoOperation = 1;
constexpr uint8_t kMaximumSegmentSize = 2;
constexpr uint8_t kWindowScale = 3;
constexpr uint8_t kShortestSkippedLength = 3;

}  // namespace

tcp_header read_tcp_header(packet_reader& segment) {
    tcp_header h;
    h.source_port = segment.read_u16();
    h.destination_port = segment.read_u16();
    h.sequence = segment.read_u32();
    h.acknowledgement = segment.read_u32();
    const uint16_t offsetAndFlags = segment.read_u16();
    // The top four bits count 32-bit words: 0x7012 gives offset 7, a 28-byte header, and flags
    // 0x012, SYN with ACK.
    h.data_offset = offsetAndFlags >> 12;
    h.flags = offsetAndFlags & 0x0FFF;
    h.window = segment.read_u16();
    segment.skip(2);
    h.urgent_pointer = segment.read_u16();
    return h;
}

tcp_peer_options read_tcp_options(packet_reader options) {
    tcp_peer_options seen;
    while (options.remaining() > 0) {
        const uint8_t kind = options.read_u8();
        if (kind == kEndOfOptions) break;
        if (kind == kNoOperation) continue;
        if (options.remaining() < 1) throw DecodingFailure();
        const uint8_t length = options.read_u8();
        if (kind == kMaximumSegmentSize) {
            const uint16_t mss = options.read_u16();
            if (mss != 0) seen.mss = mss;
        } else if (kind == kWindowScale) {
            seen.shift = std::min(options.read_u8(), tcp_peer_options::kLargestShift);
        } else if (length >= kShortestSkippedLength) {
            // Kind and length are already consumed, so a length of 8 skips 6 more bytes. Lengths
            // below 3 leave nothing to skip, and the loop still advances by two bytes.
            options.skip(length - 2);
        }
    }
    return seen;
}

}  // namespace UserNetProxy
