/*
 * Reads received packets and builds outgoing ones, both with bounds kept in one place. Every read
 * goes through `take`, which checks the length and moves the view on. Appended fields go through
 * `make_room` before the bytes are stored behind `front_`, while `prepend` moves `front_`
 * backwards for lower-layer headers. The checksum is split into an adding and a finishing step, so
 * a sum can run over several pieces before it is folded and complemented.
 */
#include "net/usernet/packet.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace UserNetProxy {

uint32_t to_host(ipv4_address address) {
    return ntohl(address);
}

ipv4_address to_network(uint32_t host) {
    return htonl(host);
}

// The check comes before both changes, so a failed read leaves the view where it was. The pointer
// returned leads into the packet itself and is good only as long as those bytes are.
const uint8_t* packet_reader::take(int32_t count) {
    if (count < 0 || count > remaining_) throw DecodingFailure{};
    const uint8_t* at = data_;
    data_ += count;
    remaining_ -= count;
    return at;
}

uint8_t packet_reader::read_u8() {
    return *take(1);
}

uint16_t packet_reader::read_u16() {
    const uint8_t* at = take(2);
    return static_cast<uint16_t>(at[0] << 8 | at[1]);
}

uint32_t packet_reader::read_u32() {
    const uint8_t* at = take(4);
    // Widened before shifting: a plain byte would become an int, and 0x80 or more shifted by 24
    // would reach its sign bit.
    return uint32_t{at[0]} << 24 | uint32_t{at[1]} << 16 | uint32_t{at[2]} << 8 | at[3];
}

ipv4_address packet_reader::read_address() {
    ipv4_address address;
    std::memcpy(&address, take(4), 4);
    return address;
}

mac_address packet_reader::read_mac() {
    mac_address mac;
    std::memcpy(mac.data(), take(6), 6);
    return mac;
}

void packet_reader::read_bytes(uint8_t* out, int32_t count) {
    // A negative `count` throws in `take` while the arguments are evaluated, so memcpy never sees
    // it converted to a huge size.
    std::memcpy(out, take(count), static_cast<std::size_t>(count));
}

void packet_reader::skip(int32_t count) {
    take(count);
}

void packet_reader::limit(int32_t count) {
    // Can only shorten the view. The clamp needs `remaining_` to be 0 or more, which the
    // constructor and `take` ensure.
    remaining_ = std::clamp(count, 0, remaining_);
}

packet_buffer::packet_buffer(std::size_t capacity) : front_(kHeadroom) {
    bytes_.reserve(kHeadroom + capacity);
    bytes_.resize(kHeadroom);
}

// Taking the storage leaves `spare` with capacity 0, the mark by which the destructor knows that
// it may give storage back. `spare` must outlive the packet.
packet_buffer::packet_buffer(std::vector<uint8_t>& spare, std::size_t capacity)
    : bytes_(std::exchange(spare, {})), front_(kHeadroom), spare_(&spare) {
    // Emptied first, so that a reserve that has to reallocate does not copy the previous packet's
    // bytes.
    bytes_.clear();
    bytes_.reserve(kHeadroom + capacity);
    bytes_.resize(kHeadroom);
}

// The source loses its `spare_`, so only the new packet returns the storage.
packet_buffer::packet_buffer(packet_buffer&& other) noexcept
    : bytes_(std::move(other.bytes_)), front_(other.front_), spare_(std::exchange(other.spare_, nullptr)) {}

packet_buffer::~packet_buffer() {
    // When two packets were built on one spare, the first to end fills it and the other frees its
    // own storage.
    if (spare_ != nullptr && spare_->capacity() == 0) spare_->swap(bytes_);
}

void packet_buffer::make_room(std::size_t count) {
    const std::size_t needed = size() + count;
    // With no headroom used, 1600 bytes present and room for 1600, adding 100 needs 1700, so room
    // for 2125 + 1600 = 3725 bytes is reserved behind the front.
    if (needed > capacity()) bytes_.reserve(front_ + needed * 5 / 4 + 1600);
}

void packet_buffer::put_u8(uint8_t value) {
    make_room(1);
    bytes_.push_back(value);
}

void packet_buffer::put_u16(uint16_t value) {
    uint8_t bytes[2];
    store_u16(bytes, value);
    put_bytes(bytes, sizeof bytes);
}

void packet_buffer::put_u32(uint32_t value) {
    uint8_t bytes[4];
    store_u32(bytes, value);
    put_bytes(bytes, sizeof bytes);
}

void packet_buffer::put_address(ipv4_address address) {
    put_bytes(reinterpret_cast<const uint8_t*>(&address), 4);
}

void packet_buffer::put_mac(const mac_address& mac) {
    put_bytes(mac.data(), mac.size());
}

// `bytes` must not point into this packet, since `make_room` may move the storage.
void packet_buffer::put_bytes(const uint8_t* bytes, std::size_t count) {
    make_room(count);
    bytes_.insert(bytes_.end(), bytes, bytes + count);
}

void packet_buffer::put_zeros(std::size_t count) {
    make_room(count);
    bytes_.resize(bytes_.size() + count, 0);
}

void packet_buffer::set_u16(std::size_t offset, uint16_t value) {
    (void)bytes_.at(front_ + offset + 1);  // both bytes must be there already
    // The offset counts from the present first byte, so a `prepend` in between shifts it.
    store_u16(bytes_.data() + front_ + offset, value);
}

// From a front of 34, prepending 20 leaves 14 and another 14 leaves 0. The pointer returned is
// lost once the storage grows again.
uint8_t* packet_buffer::prepend(std::size_t count) {
    if (count > front_) {
        // Asked for 40 with 34 in front, 6 zeros are inserted, the front becomes 40 and then drops
        // to 0.
        const std::size_t missing = count - front_;
        bytes_.insert(bytes_.begin(), missing, 0);
        front_ += missing;
    }
    front_ -= count;
    return data();
}

namespace {

// Ones'-complement addition of 64-bit words: the carry out of the top bit
// comes back in at the bottom (it cannot carry again).
uint64_t add_with_end_carry(uint64_t sum, uint64_t word) {
    sum += word;
    // An unsigned sum smaller than the word just added has wrapped around.
    return sum + (sum < word ? 1 : 0);
}

uint64_t load_u64(const uint8_t* bytes) {
    uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

}  // namespace

// When a sum runs over several pieces, each but the last must have an even length, because an odd
// last byte is padded as if the data ended there. One call adds less than 2^17, which leaves the
// 32-bit sum room for thousands of pieces.
uint32_t checksum_add(uint32_t sum, const uint8_t* bytes, std::size_t count) {
    // The ones'-complement sum does not depend on byte order or on the width
    // of the words summed, as long as carries wrap around (RFC 1071): native
    // 64-bit words are summed, 32 bytes at a time in four independent sums,
    // folded to 16 bits and swapped to a big-endian word at the end.
    uint64_t lane0 = 0;
    uint64_t lane1 = 0;
    uint64_t lane2 = 0;
    uint64_t lane3 = 0;
    std::size_t i = 0;
    for (; i + 32 <= count; i += 32) {
        lane0 = add_with_end_carry(lane0, load_u64(bytes + i));
        lane1 = add_with_end_carry(lane1, load_u64(bytes + i + 8));
        lane2 = add_with_end_carry(lane2, load_u64(bytes + i + 16));
        lane3 = add_with_end_carry(lane3, load_u64(bytes + i + 24));
    }
    uint64_t wide = add_with_end_carry(add_with_end_carry(lane0, lane1), add_with_end_carry(lane2, lane3));
    for (; i + 8 <= count; i += 8) wide = add_with_end_carry(wide, load_u64(bytes + i));
    for (; i + 2 <= count; i += 2) {
        uint16_t word;
        std::memcpy(&word, bytes + i, sizeof word);
        wide = add_with_end_carry(wide, word);
    }
    while (wide > 0xFFFF) wide = (wide & 0xFFFF) + (wide >> 16);
    // On a little-endian host the bytes 12 34 were summed as 0x3412; the swap makes that 0x1234.
    sum += ntohs(static_cast<uint16_t>(wide));
    // Added after the swap because it is already a big-endian value: a last byte 0xAB counts as
    // 0xAB00.
    if (i < count) sum += uint32_t{bytes[i]} << 8;
    return sum;
}

// Folding 0x1FFFE gives 0xFFFE + 1 = 0xFFFF, whose complement is 0.
uint16_t checksum_finish(uint32_t sum) {
    while (sum > 0xFFFF) sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<uint16_t>(~sum);
}

uint16_t checksum(const uint8_t* bytes, std::size_t available, int32_t count) {
    // Must come before the cast below, which would turn a negative count into a huge one. The
    // value is what `checksum_finish` gives for an empty sum.
    if (count <= 0) return 0xFFFF;
    if (static_cast<std::size_t>(count) > available) throw DecodingFailure{};
    return checksum_finish(checksum_add(0, bytes, static_cast<std::size_t>(count)));
}

// Covers the unread bytes from the current position and does not move the reader.
uint16_t checksum(const packet_reader& reader, int32_t count) {
    return checksum(reader.data(), static_cast<std::size_t>(reader.remaining()), count);
}

uint16_t checksum(const packet_buffer& buffer, int32_t count) {
    return checksum(buffer.data(), buffer.size(), count);
}

}  // namespace UserNetProxy
