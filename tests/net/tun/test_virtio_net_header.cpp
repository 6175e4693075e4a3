// Completing the checksum that a TAP device leaves open in a frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "net/tun/virtio_net_header.h"

namespace {

// An Ethernet frame with an IPv4 UDP datagram 192.0.2.1:1000 ->
// 192.0.2.2:2000 carrying `payload`, its UDP checksum field holding the
// pseudo-header sum as a device leaves it.
std::vector<uint8_t> udpFrame(const std::vector<uint8_t>& payload, uint16_t seed) {
    // These 42 bytes are 14 of Ethernet, 20 of IPv4 and 8 of UDP, so UDP starts at 34, its length
    // is at 38 and its checksum at 40. The IPv4 total length and header checksum stay zero, so
    // code run on this frame cannot take its bounds from them.
    std::vector<uint8_t> f = {2,
                              0,
                              0,
                              0,
                              0,
                              2,
                              2,
                              0,
                              0,
                              0,
                              0,
                              1,
                              0x08,
                              0x00,
                              0x45,
                              0,
                              0,
                              0,
                              0,
                              0,
                              0,
                              0,
                              64,
                              17,
                              0,
                              0,
                              192,
                              0,
                              2,
                              1,
                              192,
                              0,
                              2,
                              2,
                              0x03,
                              0xE8,
                              0x07,
                              0xD0,
                              0,
                              0,
                              static_cast<uint8_t>(seed >> 8),
                              static_cast<uint8_t>(seed)};
    f.resize(f.size() + payload.size());
    std::copy(payload.begin(), payload.end(), f.end() - static_cast<std::ptrdiff_t>(payload.size()));
    // The UDP length includes its own 8-byte header: a payload of 3 bytes gives 11.
    const uint16_t udpLength = static_cast<uint16_t>(8 + payload.size());
    f[38] = static_cast<uint8_t>(udpLength >> 8);
    f[39] = static_cast<uint8_t>(udpLength);
    return f;
}

// The one's-complement sum over the UDP datagram and its pseudo header;
// 0xFFFF for a correct checksum.
uint16_t verify(const std::vector<uint8_t>& f) {
    // The first four terms are the addresses as 16-bit words, 192.0 as 0xC000 and 2.1 as 0x0201,
    // followed by the protocol and the UDP length.
    uint32_t sum = 0xC000 + 0x0201 + 0xC000 + 0x0202 + 17 + (f[38] << 8 | f[39]);
    // The sum runs to the end of the frame, which is right only because udpFrame adds no padding
    // after the payload.
    for (std::size_t i = 34; i < f.size(); i += 2) sum += f[i] << 8 | (i + 1 < f.size() ? f[i + 1] : 0);
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<uint16_t>(sum);
}

// The header bytes: flags, GSO type, header length, GSO size, checksum
// start, checksum offset (host order, as the device writes them).
std::vector<uint8_t> header(uint8_t flags, uint16_t start, uint16_t offset) {
    // The 16-bit fields are written low byte first, so a start of 34 becomes the bytes 34, 0. This
    // matches host order on a little-endian machine only.
    return {flags,
            0,
            0,
            0,
            0,
            0,
            static_cast<uint8_t>(start),
            static_cast<uint8_t>(start >> 8),
            static_cast<uint8_t>(offset),
            static_cast<uint8_t>(offset >> 8)};
}

TEST(VirtioNetHeader, ParsesTheFields) {
    // Low byte first, 0x36, 0 is 54 and 0xB4, 0x05 is 0x05B4, or 1460. Every field has a different
    // value, so a mixed-up offset shows.
    const std::vector<uint8_t> bytes = {1, 3, 0x36, 0, 0xB4, 0x05, 34, 0, 6, 0};
    const vnet::Header h = vnet::parse(bytes.data());
    EXPECT_EQ(h.flags, 1);
    EXPECT_EQ(h.gsoType, 3);
    EXPECT_EQ(h.headerLength, 54);
    EXPECT_EQ(h.gsoSize, 1460);
    EXPECT_EQ(h.checksumStart, 34);
    EXPECT_EQ(h.checksumOffset, 6);
}

TEST(VirtioNetHeader, CompletesAnOpenChecksumOverOddAndEvenLengths) {
    // Length 0 leaves only the UDP header to sum, and 1 and 17 end in half a word.
    for (std::size_t length : {0, 1, 17, 18, 1400}) {
        std::vector<uint8_t> payload(length);
        for (std::size_t i = 0; i < length; ++i) payload[i] = static_cast<uint8_t>(i * 7 + 1);
        // The pseudo-header sum a device leaves, not complemented.
        std::vector<uint8_t> f = udpFrame(payload, 0);
        // For an empty payload the terms add up to 0x1841C, and folding the carry gives 0x841D,
        // which goes into the checksum field.
        uint32_t pseudo = 0xC000 + 0x0201 + 0xC000 + 0x0202 + 17 + (f[38] << 8 | f[39]);
        while (pseudo >> 16) pseudo = (pseudo & 0xFFFF) + (pseudo >> 16);
        f[40] = static_cast<uint8_t>(pseudo >> 8);
        f[41] = static_cast<uint8_t>(pseudo);
        // Start 34 and offset 6 place the field at byte 40, where the pseudo-header sum has just
        // been stored.
        vnet::completeChecksum(vnet::parse(header(1, 34, 6).data()), f.data(),
                               static_cast<uint32_t>(f.size()));
        EXPECT_EQ(verify(f), 0xFFFF) << length;
        // In UDP over IPv4 a zero field means that no checksum was made. The sum in verify cannot
        // tell the two apart, because adding 0xFFFF to 0xFFFF folds back to 0xFFFF, so the field
        // is tested by itself.
        EXPECT_FALSE(f[40] == 0 && f[41] == 0) << "a zero checksum is sent as 0xFFFF";
    }
}

TEST(VirtioNetHeader, LeavesTheFrameAloneWhenNothingIsAskedOrTheFieldLiesOutside) {
    // The seed 0x1234 makes the checksum field nonzero, so that clearing it by mistake would show
    // in the comparison.
    const std::vector<uint8_t> original = udpFrame({1, 2, 3}, 0x1234);
    struct Case {
        const char* name;
        std::vector<uint8_t> header;
    } cases[] = {
        {"no checksum asked", header(0, 34, 6)},
        {"the field beyond the frame", header(1, 34, 40)},
        {"the start beyond the frame", header(1, 0xFFFF, 0xFFFF)},
    };
    // The frame has 45 bytes. In the second case the start at 34 is inside, but 34 + 40 = 74 is
    // not. In the third the two add up to 131070, which does not fit in 16 bits.
    for (const Case& c : cases) {
        std::vector<uint8_t> f = original;
        vnet::completeChecksum(vnet::parse(c.header.data()), f.data(), static_cast<uint32_t>(f.size()));
        EXPECT_EQ(f, original) << c.name;
    }
}

}  // namespace
