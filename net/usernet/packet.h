// What every layer of the user-mode stack shares: bounded reading of a
// received packet (a short read throws DecodingFailure, caught once per
// frame by Ethernet input), the growable buffer in which every outgoing
// packet is built in wire order, and the Internet checksum.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace UserNetProxy {

// IPv4 addresses travel as 32-bit words holding the address in network
// byte order (as in_addr.s_addr does).
using ipv4_address = uint32_t;
using mac_address = std::array<uint8_t, 6>;

inline constexpr mac_address kBroadcastMac = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
inline constexpr ipv4_address kLimitedBroadcast = 0xFFFFFFFF;
inline constexpr ipv4_address kUnspecified = 0;

// Host and network byte order of an address word.
uint32_t to_host(ipv4_address address);
ipv4_address to_network(uint32_t host);

// Big-endian fields written into bytes that are already there.
inline void store_u16(uint8_t* at, uint16_t value) {
    at[0] = static_cast<uint8_t>(value >> 8);
    at[1] = static_cast<uint8_t>(value);
}
inline void store_u32(uint8_t* at, uint32_t value) {
    store_u16(at, static_cast<uint16_t>(value >> 16));
    store_u16(at + 2, static_cast<uint16_t>(value));
}

// A malformed packet; carries nothing.
class DecodingFailure {};

// A view over the unread rest of a received packet.
class packet_reader {
public:
    packet_reader(const uint8_t* data, int32_t length) : data_(data), remaining_(length < 0 ? 0 : length) {}

    const uint8_t* data() const { return data_; }
    int32_t remaining() const { return remaining_; }

    uint8_t read_u8();
    uint16_t read_u16();
    uint32_t read_u32();
    // Four bytes as they stand: an address in network order.
    ipv4_address read_address();
    mac_address read_mac();
    void read_bytes(uint8_t* out, int32_t count);
    void skip(int32_t count);
    // Keeps at most the first `count` unread bytes (none when negative).
    void limit(int32_t count);

private:
    const uint8_t* take(int32_t count);

    const uint8_t* data_;
    int32_t remaining_;
};

// An outgoing packet, built by appending fields in wire order. Room is kept
// in front of its first byte, so that the layers below put their headers
// there (`prepend`) instead of copying the packet behind them.
class packet_buffer {
public:
    static constexpr std::size_t kInitialCapacity = 1600;
    // An IPv4 header behind an Ethernet header.
    static constexpr std::size_t kHeadroom = 34;

    // Room for at least `capacity` bytes behind the headroom.
    explicit packet_buffer(std::size_t capacity = kInitialCapacity);
    // The same, built in the storage held by `spare`, which gets it back
    // when the packet is done (unless `spare` holds other storage by then):
    // a layer that sends packet after packet allocates once.
    packet_buffer(std::vector<uint8_t>& spare, std::size_t capacity);
    ~packet_buffer();
    packet_buffer(const packet_buffer& other) : bytes_(other.bytes_), front_(other.front_) {}
    packet_buffer(packet_buffer&& other) noexcept;
    packet_buffer& operator=(const packet_buffer&) = delete;
    packet_buffer& operator=(packet_buffer&&) = delete;

    const uint8_t* data() const { return bytes_.data() + front_; }
    uint8_t* data() { return bytes_.data() + front_; }
    std::size_t size() const { return bytes_.size() - front_; }
    std::size_t capacity() const { return bytes_.capacity() - front_; }

    void put_u8(uint8_t value);
    void put_u16(uint16_t value);
    void put_u32(uint32_t value);
    void put_address(ipv4_address address);
    void put_mac(const mac_address& mac);
    void put_bytes(const uint8_t* bytes, std::size_t count);
    void put_zeros(std::size_t count);
    // Overwrites two bytes already appended.
    void set_u16(std::size_t offset, uint16_t value);
    // Makes `count` bytes in front of the packet its new first bytes
    // (zero when the headroom had to grow) and returns them.
    uint8_t* prepend(std::size_t count);

private:
    // Grows to needed × 5 / 4 + 1600 when `count` more bytes do not fit.
    void make_room(std::size_t count);

    std::vector<uint8_t> bytes_;
    std::size_t front_;
    std::vector<uint8_t>* spare_ = nullptr;
};

// The ones'-complement sum of 16-bit big-endian words (an odd last byte as
// a high byte) added to `sum`, unfolded; and its folded complement.
uint32_t checksum_add(uint32_t sum, const uint8_t* bytes, std::size_t count);
uint16_t checksum_finish(uint32_t sum);

// The Internet checksum (RFC 1071) of the first `count` bytes: 16-bit
// big-endian words, an odd last byte as a high byte, carries folded, the
// ones' complement returned. 0xFFFF when `count` is 0 or less; throws
// DecodingFailure when fewer than `count` bytes are available.
uint16_t checksum(const uint8_t* bytes, std::size_t available, int32_t count);
uint16_t checksum(const packet_reader& reader, int32_t count);
uint16_t checksum(const packet_buffer& buffer, int32_t count);

}  // namespace UserNetProxy
